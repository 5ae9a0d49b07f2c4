// Declaration of the server service "SERVICE_DOCUMENTATION": progress notes, evaluations, documents, paragraphs, goals, custom documents and insurance forms.
#pragma once

#include "Service.KalmoraClient.h"

class TKalmoraDocumentService : public TKalmoraClientService
{
public:
    TKalmoraDocumentService();
    static QString PrefServiceName();
};
