// The one failure kind of the report engine: template, line and name travel
// in the message so a designer or a log shows where the template is wrong.
#pragma once

#include "Exceptions.h"

class EReportError : public Exception
{
public:
    using Exception::Exception;
};
