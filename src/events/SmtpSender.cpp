/*
 * Performs SmtpSender::send through the libcurl easy interface, with one handle per call. The
 * message is fed from memory by a read callback, cancellation is polled through the
 * transfer-progress callback, and libcurl's result code is mapped onto Outcome. Global
 * initialisation runs once per process, on the first send, under std::call_once, so concurrent
 * callers cannot both run it. Everything the handle points to (URL, addresses, credentials,
 * recipient list, error buffer) lives on send's stack until curl_easy_perform returns.
 */
#include "SmtpSender.h"

#include <curl/curl.h>
#include <cstring>
#include <mutex>

namespace {

// The upload cursor: the message, and how many of its bytes libcurl has already taken.
struct SmtpUpload {
    const QByteArray *data = nullptr;
    qsizetype at = 0;
};

size_t smtpReadBody(char *buffer, size_t size, size_t count, void *user)
{
    auto *up = static_cast<SmtpUpload *>(user);
    const size_t room = size * count;
    // Returning 0 once the cursor reaches the end tells libcurl the body is complete. For example,
    // a 1000-byte message read through a 640-byte buffer takes 640, then 360, then 0.
    const size_t left = size_t(up->data->size() - up->at);
    const size_t n = qMin(room, left);
    memcpy(buffer, up->data->constData() + up->at, n);
    up->at += qsizetype(n);
    return n;
}

int smtpProgress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto *abort = static_cast<const std::atomic_bool *>(user);
    // A non-zero return makes libcurl stop with CURLE_ABORTED_BY_CALLBACK, which send maps to
    // Outcome::Aborted; a null flag never aborts.
    return abort && abort->load() ? 1 : 0;
}

void smtpGlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

namespace SmtpSender {

Result send(const MailSettings &settings, const QStringList &recipients, const QByteArray &message,
            const Timeouts &timeouts, const std::atomic_bool *abort)
{
    smtpGlobalInit();
    Result r;
    CURL *curl = curl_easy_init();
    if (!curl) {
        r.detail = QStringLiteral("curl_easy_init");
        return r;
    }
    const bool smtps = settings.security == MailSettings::Security::Smtps;
    // The smtps scheme is used only for Security::Smtps. STARTTLS uses smtp and is upgraded by
    // CURLOPT_USE_SSL below, and the port is always the number from portNumber.
    const QByteArray url = (smtps ? "smtps://" : "smtp://") + settings.smtpServer.trimmed().toUtf8() + ':'
                           + QByteArray::number(settings.portNumber());
    const QByteArray from = '<' + settings.senderAddress().toUtf8() + '>';
    const QByteArray user = settings.userName.toUtf8();
    const QByteArray password = settings.password.toUtf8();
    // libcurl writes its error text here on failure; zero-filling it lets an untouched buffer be
    // detected below.
    char error[CURL_ERROR_SIZE] = {};
    curl_slist *rcpt = nullptr;
    for (const QString &a : recipients)
        rcpt = curl_slist_append(rcpt, ('<' + a.toUtf8() + '>').constData());
    SmtpUpload upload{&message, 0};

    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, smtpReadBody);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.size()));
    // Stops libcurl from using signals for its time-outs, as is needed when it runs off the main
    // thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(timeouts.connectMs));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(timeouts.totalMs));
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    // Progress callbacks are off by default; turning them on is what lets the abort flag be polled
    // during the exchange.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, smtpProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, abort);
    if (settings.security == MailSettings::Security::StartTls)
        curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    // The login happens only when a password is set; the user name is still used in the sender
    // address either way.
    if (!password.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }

    const CURLcode code = curl_easy_perform(curl);
    switch (code) {
    case CURLE_OK:
        r.outcome = Outcome::Sent;
        break;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
        r.outcome = Outcome::ConnectFailed;
        break;
    case CURLE_OPERATION_TIMEDOUT:
        r.outcome = Outcome::TimedOut;
        break;
    case CURLE_LOGIN_DENIED:
        r.outcome = Outcome::LoginRefused;
        break;
    case CURLE_ABORTED_BY_CALLBACK:
        r.outcome = Outcome::Aborted;
        break;
    default:
        r.outcome = Outcome::Failed;
        break;
    }
    if (code != CURLE_OK) {
        // The specific error-buffer text is preferred, and the generic text for the code is used
        // when the buffer stayed empty. The password is masked in case the text repeats it.
        r.detail = QString::fromUtf8(error[0] ? error : curl_easy_strerror(code)).trimmed();
        if (!settings.password.isEmpty())
            r.detail.replace(settings.password, QStringLiteral("***"));
    }
    // Reached on every path after perform; the only early return comes before anything was
    // allocated.
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(curl);
    return r;
}

} // namespace SmtpSender
