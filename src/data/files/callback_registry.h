// Which callbacks are attached to which block, for the whole process.
#pragma once

#include <morvane/file_callbacks.h>

#include <atomic>
#include <memory>
#include <vector>

struct CallbackRegistration {
    static constexpr int kNotAttached = -1;

    explicit CallbackRegistration(RequestBlock* block) : block{block} {}

    // The callback's position in the list.
    int FindCallback(const FileCallback* callback) const;

    RequestBlock* const block;
    std::vector<FileCallback*> callbacks;
    char errorMessage[256]{};
    char errorCode[81]{};
};

// Shared, so that a callback may detach itself in the middle of a request.
using RegistrationPtr = std::shared_ptr<CallbackRegistration>;

class FileCallbackRegistry {
public:
    // Null when the block has no callbacks.
    static RegistrationPtr FindRegistration(const RequestBlock* block);
    // The block's registration, made when it has none.
    static RegistrationPtr AddRegistration(RequestBlock* block);
    static void RemoveRegistration(const RequestBlock* block);

    // False for nearly every block without a registration. It takes no lock, so that threads that work on such files
    // never wait for each other.
    static bool MayHold(const RequestBlock* block) { return BucketOf(block).load(std::memory_order_relaxed) != 0; }

private:
    static constexpr unsigned kBucketCount = 1024;
    static constexpr unsigned kSmallestBlock = sizeof(Mor_VCBBLK);

    static std::atomic<unsigned>& BucketOf(const RequestBlock* block)
    {
        return registrationsInBucket[reinterpret_cast<std::uintptr_t>(block) / kSmallestBlock % kBucketCount];
    }

    static inline std::atomic<unsigned> registrationsInBucket[kBucketCount];
};
