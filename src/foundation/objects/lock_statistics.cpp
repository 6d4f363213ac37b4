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
    ~LockStatistics()
    {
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
