/*
 * Runs queued jobs one at a time on a worker thread and reports their ends on the runner's own
 * thread. StartNext moves a job from FQueue to FCurrent and starts the thread; the worker posts
 * Finished, which joins it, calls Done and starts the next job. Wait does the same steps itself,
 * without the event loop. FGeneration tells a live report from one that Wait has overtaken.
 */
#include "query/SqlJobRunner.h"

#include "foundation/ZelException.h"

#include <QEventLoop>

namespace ferrolin {

TSqlJobRunner::TSqlJobRunner(QObject *Parent)
    : QObject(Parent)
{}

TSqlJobRunner::~TSqlJobRunner()
{
    FQueue.clear();
    if (FCurrent && OnCancel)
        OnCancel();
    // Destroying a std::thread that is still joinable ends the program, so the work is waited for.
    if (FThread.joinable())
        FThread.join();
}

QString TSqlJobRunner::ErrorText(std::exception_ptr Error)
{
    if (!Error)
        return QString();
    try {
        std::rethrow_exception(Error);
    } catch (const EZelError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

void TSqlJobRunner::Run(const std::function<void()> &Work)
{
    bool done = false;
    std::exception_ptr error;
    QEventLoop loop;
    TJob job;
    job.Work = Work;
    // The captured locals stay valid because Run does not return before Done was called.
    job.Done = [&](std::exception_ptr Error) {
        done = true;
        error = Error;
        loop.quit();
    };
    FQueue.push_back(std::move(job));
    StartNext();
    // Calling quit before exec has no effect, so exec is skipped if Done already ran.
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
}

void TSqlJobRunner::Start(QObject *Context, std::function<void()> Work,
                          std::function<void(std::exception_ptr)> Done)
{
    TJob job;
    job.Work = std::move(Work);
    job.Done = std::move(Done);
    job.Context = Context;
    // Context turns null when its object dies; this flag then still tells a lost context from none
    // given.
    job.HasContext = Context != nullptr;
    FQueue.push_back(std::move(job));
    StartNext();
}

void TSqlJobRunner::Wait()
{
    // Jobs that someone waits for (Run) stay queued: only their end lets their caller go on.
    std::erase_if(FQueue, [](const TJob &Job) { return Job.HasContext; });
    if (FThread.joinable())
        FThread.join();
    if (!FCurrent)
        return;
    // The finished job's queued report comes for an older generation and is ignored.
    ++FGeneration;
    TJob job = std::move(*FCurrent);
    FCurrent.reset();
    if (!job.HasContext && job.Done)
        job.Done(FWorkerError);
    StartNext();
    if (!FCurrent)
        emit BusyChanged(false);
}

void TSqlJobRunner::Cancel()
{
    if (!FCurrent)
        return;
    FCancelled = true;
    if (OnCancel)
        OnCancel();
}

void TSqlJobRunner::StartNext()
{
    if (FCurrent || FQueue.empty())
        return;
    FCurrent = std::move(FQueue.front());
    FQueue.pop_front();
    FCancelled = false;
    if (FThread.joinable())
        FThread.join();
    const quint64 generation = ++FGeneration;
    emit BusyChanged(true);
    FThread = std::thread([this, generation, work = FCurrent->Work] {
        std::exception_ptr error;
        // An exception leaving the thread function would end the program, so it travels on as a
        // pointer.
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        // Read by Wait once the thread is joined.
        FWorkerError = error;
        QMetaObject::invokeMethod(
            this, [this, generation, error] { Finished(generation, error); }, Qt::QueuedConnection);
    });
}

void TSqlJobRunner::Finished(quint64 Generation, std::exception_ptr Error)
{
    if (Generation != FGeneration || !FCurrent)
        return;
    if (FThread.joinable())
        FThread.join();
    TJob job = std::move(*FCurrent);
    // Emptied before Done, which may queue another job: StartNext does nothing while FCurrent is
    // set.
    FCurrent.reset();
    if (job.Done && (!job.HasContext || job.Context))
        job.Done(Error);
    StartNext();
    if (!FCurrent)
        emit BusyChanged(false);
}

} // namespace ferrolin
