#pragma once

// Runs the blocking work of a session (connecting, running a statement, reading a page of rows,
// writing a change) on a worker thread, one job after the other, while the thread that asked goes
// on serving its events: the window repaints and its Cancel command reaches the server.

#include <QObject>
#include <QPointer>

#include <atomic>
#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <thread>

namespace ferrolin {

class TSqlJobRunner : public QObject
{
    Q_OBJECT

public:
    explicit TSqlJobRunner(QObject *Parent = nullptr);
    // Stops and waits for the running job.
    ~TSqlJobRunner() override;

    // Runs Work and waits for its end while the event loop runs; raises again what Work raised.
    void Run(const std::function<void()> &Work);
    // Queues Work and returns at once. Done runs on this thread after Work with what it raised
    // (null when nothing), unless Context is gone by then.
    void Start(QObject *Context, std::function<void()> Work, std::function<void(std::exception_ptr)> Done);
    // Waits for the running job without serving events and drops the queued ones; their Done
    // hooks run no more.
    void Wait();

    bool Busy() const { return FCurrent.has_value(); }
    // Asks the running job to stop: OnCancel (the session's Cancel) runs.
    void Cancel();
    // Cancel was asked since the running or last job started.
    bool Cancelled() const { return FCancelled.load(); }
    std::function<void()> OnCancel;

    // The message of a raised error, for a Done hook.
    static QString ErrorText(std::exception_ptr Error);

signals:
    void BusyChanged(bool Busy);

private:
    struct TJob
    {
        std::function<void()> Work;
        std::function<void(std::exception_ptr)> Done;
        QPointer<QObject> Context;
        bool HasContext = false;
    };

    void StartNext();
    void Finished(quint64 Generation, std::exception_ptr Error);

    std::deque<TJob> FQueue;
    std::optional<TJob> FCurrent;
    std::thread FThread;
    std::exception_ptr FWorkerError;
    quint64 FGeneration = 0;
    // Read by the job on its own thread (TSqlConnection::StopRequested).
    std::atomic<bool> FCancelled = false;
};

} // namespace ferrolin
