#include "foundation/ZelMutexUn.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace ferrolin;

TEST(ZelMutexUn, SerialisesThreads)
{
    // A plain counter stays exact only if the threads never run the section together.
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&counter] {
            for (int i = 0; i < 20000; ++i) {
                std::lock_guard guard(ProcessMutex());
                const long seen = counter;
                counter = seen + 1;
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(counter, 8 * 20000);
    EXPECT_EQ(&ProcessMutex(), &ProcessMutex());
}
