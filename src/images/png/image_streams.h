// The memory from which a decoder reads and into which it writes. Failures go to the decode's logger.
#pragma once

#include "images/dib/dib_holder.h"
#include "images/png/image_logger.h"

#include <cstdint>

class ImageStream {
public:
    enum class Origin { Start, Position, End };

    virtual ~ImageStream() = default;

    void Error(int code, const char* text);
    void Warning(int code, const char* text);
    void Message(const char* text);

    virtual void Seek(Origin origin, int offset) = 0;
    virtual const std::uint8_t* Data() const = 0;
    virtual const char* KindName() const { return "I/O"; }
    std::uint32_t Tell() const { return position; }
    std::uint32_t Size() const { return size; }

protected:
    explicit ImageStream(ImageLogger* logger) : logger{logger} {}

    std::uint32_t Target(Origin origin, int offset) const;

    ImageLogger* logger;
    std::uint32_t size = 0;
    std::uint32_t position = 0;
};

// Reads a block that belongs to the caller.
class ImageInputStream : public ImageStream {
public:
    static constexpr std::uint32_t openEnded = 0xFFFFFFFF;

    ImageInputStream(const void* data, std::uint32_t size, ImageLogger* logger);

    void Seek(Origin origin, int offset) override;
    const std::uint8_t* Data() const override { return data; }
    const char* KindName() const override { return "INPUT"; }

    // Null, and no move, when fewer bytes are left.
    const std::uint8_t* Read(std::uint32_t count);
    bool Skip(std::uint32_t count);

private:
    const std::uint8_t* data;
};

// Builds a block that grows as needed. Seeking past the end lengthens it.
class ImageOutputStream : public ImageStream {
public:
    explicit ImageOutputStream(ImageLogger* logger) : ImageStream{logger} {}

    void Seek(Origin origin, int offset) override;
    const std::uint8_t* Data() const override { return data.get(); }
    const char* KindName() const override { return "OUTPUT"; }

    bool Grow(std::uint64_t needed);
    void Write(const void* bytes, int count);
    void PutByte(std::uint8_t byte) { Write(&byte, 1); }

    // Hands the block over and leaves the stream empty.
    HeapBytes Detach(std::uint32_t* length);

private:
    bool MoveTo(std::uint64_t target);

    HeapBytes data;
    std::uint32_t capacity = 0;
};
