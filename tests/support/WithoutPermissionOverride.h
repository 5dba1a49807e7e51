#pragma once

#include "platform/BackgroundPool.h"

#include <QThreadPool>

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vantle::test {

// While it lives, the calling thread, and the helpers it starts in the
// background pool, are refused what file permissions refuse, even when the
// tests run as root (which otherwise reads every file). Capabilities belong
// to a thread and are inherited by the threads it creates: the pool is
// emptied on each change, so its next threads are made by this one.
class WithoutPermissionOverride {
public:
    WithoutPermissionOverride() {
        set(false);
        BackgroundPool::instance()->waitForDone();
    }
    ~WithoutPermissionOverride() {
        set(true);
        BackgroundPool::instance()->waitForDone();
    }

private:
    static void set(bool on) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        ASSERT_EQ(::syscall(SYS_capget, &header, data), 0);
        const unsigned bits = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
        if (on)
            data[0].effective |= data[0].permitted & bits;
        else
            data[0].effective &= ~bits;
        ASSERT_EQ(::syscall(SYS_capset, &header, data), 0);
    }
};

} // namespace vantle::test
