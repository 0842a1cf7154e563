#pragma once

#include "platform/HttpClient.h"

#include <QObject>
#include <QTimer>

#include <deque>

namespace vantora::test {

// Records every request. Answers from the script, one entry per request, on a
// later turn of the event loop as a real client would; with the script empty
// the exchange waits until the test answers it.
class FakeHttpClient final : public HttpClient
{
public:
    struct Exchange
    {
        HttpRequest request;
        std::function<void(HttpResult)> done;
        bool answered = false;
    };

    void send(const HttpRequest& request, std::function<void(HttpResult)> done) override
    {
        exchanges.push_back({request, std::move(done)});
        if (script.empty())
            return;
        HttpResult result = std::move(script.front());
        script.pop_front();
        QTimer::singleShot(0, &context_, [this, index = exchanges.size() - 1, result = std::move(result)] {
            finish(exchanges[index], result);
        });
    }

    // Answers the oldest exchange still waiting; false when none waits.
    bool answerNext(const HttpResult& result)
    {
        for (Exchange& exchange : exchanges) {
            if (!exchange.answered) {
                finish(exchange, result);
                return true;
            }
        }
        return false;
    }

    static HttpResult status(int code, QByteArray body = {}) { return HttpResponse{code, std::move(body)}; }
    static HttpResult failure(TransportError::Kind kind, QString description)
    {
        return unexpected(TransportError{kind, std::move(description)});
    }

    std::deque<HttpResult> script;
    std::deque<Exchange> exchanges;

private:
    static void finish(Exchange& exchange, const HttpResult& result)
    {
        exchange.answered = true;
        exchange.done(result);
    }

    QObject context_;
};

} // namespace vantora::test
