#pragma once

#include <csignal>

#include <sys/resource.h>

namespace orvane::test
{
/** While the object lives, a file this process writes cannot grow past the limit: a real write
    failure (EFBIG) on any disk, with no mount needed. The signal such a write raises is ignored,
    so the write just fails. */
class FileSizeLimit
{
public:
    explicit FileSizeLimit (rlim_t bytes)
    {
        ::getrlimit (RLIMIT_FSIZE, &previous);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        auto limit = previous;
        limit.rlim_cur = bytes;
        isSet = ::setrlimit (RLIMIT_FSIZE, &limit) == 0;
    }

    ~FileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    FileSizeLimit (const FileSizeLimit&) = delete;
    FileSizeLimit& operator= (const FileSizeLimit&) = delete;

    bool set() const { return isSet; }

private:
    rlimit previous {};
    void (*previousHandler) (int) = nullptr;
    bool isSet = false;
};
} // namespace orvane::test
