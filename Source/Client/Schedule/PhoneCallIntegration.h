// The upload to the automated reminder-call service: one form-encoded POST
// of a CSV batch (or a single line) to "/csv/post.php" of the service, whose
// scheme and host come from the deployment's settings ("PHONECALL_URL").
#pragma once

#include "Seams.h"

#include <QString>

#include <memory>

class TKalmoraHTTPSClient;

class TKalmoraPhoneCall
{
public:
    // ABaseUrl: "https://calls.example" (or http:// where the service has no TLS).
    explicit TKalmoraPhoneCall(const QString &ABaseUrl);
    ~TKalmoraPhoneCall();

    // Posts the lines with the office's account; the service's answer text.
    // Transport errors are raised (std::exception).
    QString Post(const QString &UserName, const QString &Password, const QString &s);

    // The request body: every value form-encoded on its own, so "&", "=" or
    // "+" in a name, password or line never split the form.
    static QByteArray Body(const QString &UserName, const QString &Password, const QString &s);
    TKalmoraHTTPSClient *Http() const { return FHttp.get(); }

private:
    QString FBaseUrl;
    std::unique_ptr<TKalmoraHTTPSClient> FHttp;
};

namespace KalmoraScheduleSeams {
// Prepares the reminder-call client before a call (tests point it at their
// peer); the calling screen and the appointment book both use it.
constexpr TSeam<void(TKalmoraPhoneCall &)> PhoneCallClient{"Schedule.PhoneCalls.Client"};
} // namespace KalmoraScheduleSeams
