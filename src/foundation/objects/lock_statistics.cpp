// Reports on the debugger output, as the library is unloaded, how long its measured locks were waited for.

#include <morvane/dynstr.h>
#include <morvane/slist.h>

#include <cstdint>
#include <string>

namespace {

struct LockRecord : SLinkBase {
    std::int64_t time = 0;
    const char* name = "";
    long acquisitions = 0;
};

class LockStatistics {
public:
    // Says nothing when no lock was measured: the debugger's channel is a call into the system, which at the process's
    // end can wait for good for a lock that a killed thread held (the C library's heap, as the system makes the
    // channel's mutex).
    ~LockStatistics()
    {
        if (!records_.Head())
            return;
        DynStr report;
        for (const IWxSLink* link = records_.Head(); link; link = link->Next()) {
            const auto& record = static_cast<const LockRecord&>(*link);
            report.catf("%s: n=%ld; time=%s\r\n", record.name, record.acquisitions,
                        std::to_string(record.time).c_str());
        }
        OutputDebugStringA(report);
    }

private:
    SLIST records_;
};

LockStatistics lockStatistics;

} // namespace
