#pragma once

// Hands requests from connection threads to the one thread that serves them (the reader's wait
// loop) and the answers back. A connection thread calls Ask and waits; the serving thread takes
// the requests with Take, one at a time, in arrival order, and answers each with Answer. Close
// answers every waiting and later request with the given answer, so that no thread waits for a
// server that has gone.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace ferrolin {

template<class TRequest, class TAnswer>
class THandOverQueue
{
public:
    struct TExchange
    {
        TRequest Request;
        std::optional<TAnswer> Answer;
    };
    using TExchangePtr = std::shared_ptr<TExchange>;

    // Waits until the request is answered (or the queue closes).
    TAnswer Ask(TRequest Request)
    {
        auto exchange = std::make_shared<TExchange>();
        exchange->Request = std::move(Request);
        std::unique_lock lock(FMutex);
        if (FClosed)
            return FClosedAnswer;
        FWaiting.push_back(exchange);
        FArrived.notify_all();
        FAnswered.wait(lock, [&] { return exchange->Answer.has_value(); });
        return *exchange->Answer;
    }

    // The next request, waiting at most Wait; null when none arrived.
    TExchangePtr Take(std::chrono::milliseconds Wait)
    {
        std::unique_lock lock(FMutex);
        if (!FArrived.wait_for(lock, Wait, [&] { return !FWaiting.empty(); }))
            return nullptr;
        TExchangePtr exchange = FWaiting.front();
        FWaiting.pop_front();
        return exchange;
    }

    void Answer(const TExchangePtr &Exchange, TAnswer Value)
    {
        std::lock_guard lock(FMutex);
        Exchange->Answer = std::move(Value);
        FAnswered.notify_all();
    }

    void Open()
    {
        std::lock_guard lock(FMutex);
        FClosed = false;
    }

    void Close(TAnswer ClosedAnswer)
    {
        std::lock_guard lock(FMutex);
        FClosed = true;
        FClosedAnswer = ClosedAnswer;
        for (const TExchangePtr &exchange : FWaiting)
            exchange->Answer = ClosedAnswer;
        FWaiting.clear();
        FAnswered.notify_all();
    }

private:
    std::mutex FMutex;
    std::condition_variable FArrived;
    std::condition_variable FAnswered;
    std::deque<TExchangePtr> FWaiting;
    bool FClosed = false;
    TAnswer FClosedAnswer{};
};

} // namespace ferrolin
