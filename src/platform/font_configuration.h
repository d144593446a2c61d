#pragma once

#include <thread>

namespace tarsel {

// Reads the system's font configuration on a thread of its own while the program connects to
// the window system, so that the two run side by side instead of one after the other: a window's
// first text needs that configuration, and reading it takes a few milliseconds. Whoever asks for
// the configuration first (this thread or the toolkit) reads it; the other finds it read.
//
// Where there is nothing to read (Windows keeps its fonts in the system), or where reading on a
// thread would be unsafe, nothing is started and the toolkit reads the configuration itself, as
// it would without this.
class FontConfigurationPreload {
  public:
    FontConfigurationPreload();
    // Waits for the reading to end.
    ~FontConfigurationPreload();
    FontConfigurationPreload(const FontConfigurationPreload&) = delete;
    FontConfigurationPreload& operator=(const FontConfigurationPreload&) = delete;

    // Returns once the configuration is read, or at once when nothing was started.
    void Wait();

    // Whether a thread was started to read the configuration.
    bool StartedReading() const { return started_; }

  private:
    std::thread reader_;
    bool started_ = false;
};

}  // namespace tarsel
