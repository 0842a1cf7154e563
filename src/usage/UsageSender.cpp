/*
 * Posts a usage report as JSON and turns the answer into success or an error. send() builds the
 * request and wraps the caller's callback; only when the status is not 200 does the body matter,
 * and then cleanedBody() cuts, decodes and tidies it into one short line for the log and the menu.
 * Nothing is kept between calls except the endpoint URL, which is built once.
 */
#include "usage/UsageSender.h"

#include "base/BuildSettings.h"
#include "usage/UsagePayload.h"

#include <QStringList>

namespace vantora::UsageSender {

namespace {

constexpr qsizetype bodyPrefixBytes = 80;
constexpr char32_t replacement = 0xFFFD;

// UTF-8 decoding that replaces each maximal invalid subpart with one U+FFFD
// (Unicode's recommended practice); QString::fromUtf8 gives one per byte, so
// a character cut at the 80th byte would end in several.
QString decodeUtf8(const QByteArray& bytes)
{
    QString text;
    const auto byteAt = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    qsizetype i = 0;
    while (i < bytes.size()) {
        const unsigned char lead = byteAt(i);
        if (lead < 0x80) {
            text += QChar(lead);
            ++i;
            continue;
        }
        int length = 0;
        // The bounds for the second byte only; some lead bytes narrow them, and they go back to
        // the full range after it.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        char32_t code = 0;
        // C0 and C1 are left out because they could only start overlong forms of ASCII.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
            if (lead == 0xE0)
                low = 0xA0; // no overlong forms
            if (lead == 0xED)
                high = 0x9F; // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
            if (lead == 0xF0)
                low = 0x90;
            if (lead == 0xF4)
                high = 0x8F; // nothing above U+10FFFF
        }
        // A stray continuation byte or an impossible lead costs one byte and gives one U+FFFD.
        if (length == 0) {
            text += QChar(replacement);
            ++i;
            continue;
        }
        qsizetype next = i + 1;
        // For E2 82 AC, code starts as 2, becomes 0x82, then 0x20AC, the euro sign. For E2 82 41
        // the loop stops at 41, which is not consumed: the result is one U+FFFD, then A.
        for (int n = 1; n < length; ++n, ++next) {
            if (next >= bytes.size() || byteAt(next) < low || byteAt(next) > high)
                break;
            code = (code << 6) | (byteAt(next) & 0x3F);
            low = 0x80;
            high = 0xBF;
        }
        if (next - i == length) {
            const char32_t whole[] = {code};
            text += QString::fromUcs4(whole, 1);
        } else {
            text += QChar(replacement);
        }
        i = next;
    }
    return text;
}

} // namespace

QString HTTPFailure::description() const
{
    return QStringLiteral("HTTP ") + QString::number(status) + QLatin1Char(' ') + body;
}

QString description(const Error& error)
{
    if (const auto* failure = std::get_if<HTTPFailure>(&error))
        return failure->description();
    return std::get<TransportError>(error).description;
}

const QUrl& endpoint()
{
    static const QUrl url(QStringLiteral("https://") + BuildSettings::reportHost()
                          + QStringLiteral("/api/usage"));
    return url;
}

QString cleanedBody(const QByteArray& body)
{
    const QString text = decodeUtf8(body.left(bodyPrefixBytes));
    QStringList words;
    QString word;
    for (const QChar c : text) {
        // Tested before the control category, because tab and line feed belong to both and must
        // separate words rather than show as U+FFFD.
        if (c.isSpace()) {
            // In a run of spaces, word is empty after the first, so no empty words are added: a,
            // space, line feed, b gives "a b".
            if (!word.isEmpty())
                words.append(std::exchange(word, QString()));
        } else if (c.category() == QChar::Other_Control) {
            // A NUL would end the text early wherever it is shown or logged,
            // an escape would drive the terminal.
            word += QChar(replacement);
        } else {
            word += c;
        }
    }
    if (!word.isEmpty())
        words.append(word);
    return words.join(QLatin1Char(' '));
}

void send(HttpClient& client, const UsagePayload& payload, std::function<void(Result)> done, const QUrl& to,
          Limits within)
{
    HttpRequest request;
    request.method = "POST";
    request.url = to;
    request.headers = {{"Content-Type", "application/json"}};
    request.body = payload.json();
    request.timeout = within.silence;
    request.deadline = within.deadline;
    // Only the first bytes of a refusal are ever shown.
    request.maxBodyBytes = 4096;

    client.send(request, [done = std::move(done)](HttpResult result) {
        if (!result) {
            done(unexpected(Error(result.error())));
            return;
        }
        // Other 2xx answers, such as 204, are failures too.
        if (result->status == 200) {
            done({});
            return;
        }
        done(unexpected(Error(HTTPFailure{result->status, cleanedBody(result->body)})));
    });
}

} // namespace vantora::UsageSender
