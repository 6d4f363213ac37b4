/*
 * Counts the errors and warnings of one decode and passes their text to a sink that several
 * decodes may share. Write holds the sink's lock just for the one call, so texts from different
 * threads do not mix.
 */
#include "images/png/image_logger.h"

#include <windows.h>

#include <string>

LogSink NullLogSink;

void LogSink::Destroy()
{
    // A second call finds Closed and returns, so Close is not repeated here.
    if (!TryLock())
        return;
    Close();
    state = Closed;
}

bool LogSink::TryLock()
{
    State seen = Free;
    while (!state.compare_exchange_strong(seen, Held)) {
        if (seen == Closed)
            return false;
        // A failed exchange stores the actual state in `seen`. Left at Held, the next try would
        // swap Held for Held and let two writers in.
        seen = Free;
        Sleep(1);
    }
    return true;
}

ImageLogger::ImageLogger(LogSink* sink) : sink{sink}
{
    if (sink)
        sink->Open();
}

ImageLogger::~ImageLogger()
{
    if (sink)
        sink->Close();
}

void ImageLogger::Reset()
{
    errors = warnings = 0;
    if (sink && !sink->IsOpen())
        sink->Open();
}

void ImageLogger::ErrorCode(const char* context, int code)
{
    Error(context, ("ERROR(" + std::to_string(code) + ")").c_str());
}

void ImageLogger::Error(const char* context, const char* text)
{
    // Counted before the sink is tried, so a missing or destroyed sink does not hide a failure.
    ++errors;
    Write(LogSink::Kind::Error, context, text);
}

void ImageLogger::Warning(const char* context, const char* text)
{
    ++warnings;
    Write(LogSink::Kind::Warning, context, text);
}

void ImageLogger::Message(const char* context, const char* text)
{
    Write(LogSink::Kind::Message, context, text);
}

void ImageLogger::Write(LogSink::Kind kind, const char* context, const char* text)
{
    if (!sink || !sink->TryLock())
        return;
    sink->Write(kind, context, text);
    sink->Unlock();
}
