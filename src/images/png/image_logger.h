// Collects what goes wrong during one decode. A decode succeeds when its logger has counted no error.
#pragma once

#include <atomic>

// Takes the messages of any number of decodes, one at a time. This base class discards them.
class LogSink {
public:
    enum class Kind { Message, Warning, Error };

    virtual ~LogSink() = default;
    virtual void Open() {}
    virtual void Close() {}
    virtual bool IsOpen() const { return true; }
    virtual void Write(Kind, const char* /*context*/, const char* /*text*/) {}

    // Closes the sink for good; later messages are dropped.
    void Destroy();

    // Waits for other writers. False once the sink has been destroyed.
    bool TryLock();
    void Unlock() { state = Free; }

private:
    enum State { Held = -1, Free, Closed };

    std::atomic<State> state = Free;
};

extern LogSink NullLogSink;

class ImageLogger {
public:
    explicit ImageLogger(LogSink* sink);
    ImageLogger(const ImageLogger&) = delete;
    ~ImageLogger();

    void Reset();
    void ErrorCode(const char* context, int code);
    void Error(const char* context, const char* text);
    void Warning(const char* context, const char* text);
    void Message(const char* context, const char* text);

    unsigned ErrorCount() const { return errors; }
    unsigned WarningCount() const { return warnings; }

private:
    void Write(LogSink::Kind kind, const char* context, const char* text);

    LogSink* sink;
    unsigned errors = 0;
    unsigned warnings = 0;
};
