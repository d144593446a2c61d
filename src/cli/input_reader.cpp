#include "cli/input_reader.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace tarsel::cli {
namespace {

// What the reading thread and the waiting one share; the reading thread keeps it alive when it
// is left behind.
struct Reading {
    std::mutex mutex;
    std::condition_variable changed;
    std::string text;
    bool done = false;
    bool failed = false;
    bool interrupted = false;
};

void ReadAll(std::istream& in, std::size_t limit, const std::shared_ptr<Reading>& reading) {
    std::string text;
    char chunk[4096];
    while (text.size() < limit) {
        in.read(chunk, static_cast<std::streamsize>(std::min(sizeof chunk, limit - text.size())));
        const std::streamsize got = in.gcount();
        if (got <= 0) break;
        text.append(chunk, static_cast<std::size_t>(got));
    }
    const bool failed = in.bad();
    const std::lock_guard lock(reading->mutex);
    reading->text = std::move(text);
    reading->failed = failed;
    reading->done = true;
    reading->changed.notify_all();
}

}  // namespace

InputEnd ReadInterruptibly(std::istream& in, std::size_t limit, CancelToken& stop,
                           std::string& text) {
    if (stop.IsCancelled()) return InputEnd::Interrupted;
    auto reading = std::make_shared<Reading>();
    std::thread reader(ReadAll, std::ref(in), limit, reading);
    {
        const CancelToken::Subscription wake = stop.Subscribe([reading] {
            const std::lock_guard lock(reading->mutex);
            reading->interrupted = true;
            reading->changed.notify_all();
        });
        std::unique_lock lock(reading->mutex);
        reading->changed.wait(lock, [&] { return reading->done || reading->interrupted; });
        if (reading->done) {
            lock.unlock();
            reader.join();
            text = std::move(reading->text);
            return reading->failed ? InputEnd::Failed : InputEnd::Complete;
        }
    }
    // The read waits on in and cannot be called off: it ends with the process.
    reader.detach();
    return InputEnd::Interrupted;
}

}  // namespace tarsel::cli
