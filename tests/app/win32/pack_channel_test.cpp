// The hand-over between two starts over the session's pipe: the packs reach the window's
// thread in order and the caller hears they were taken; a caller the window never serves, one
// that says something else, or one that stalls keeps its packs and holds nobody up.
#include "app/win32/pack_channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using TPacks = std::vector<std::u16string>;

std::wstring uniqueChannel() {
    static std::atomic<int> counter{0};
    return L"\\\\.\\pipe\\pelmora-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(counter++);
}

// The window's side of a test: a channel whose wake-ups a test thread serves, as the window's
// message loop would.
class Window {
public:
    explicit Window(std::wstring channel, HandOver::TLimits limits = {})
        : Channel(std::move(channel), limits) {}
    ~Window() { Channel.Stop(); }

    bool Open() {
        if (!Channel.Listen()) return false;
        Channel.Start([this] {
            std::lock_guard lock(FLock);
            ++FWakeUps;
            FWoken.notify_all();
        });
        return true;
    }
    // Waits for a wake-up, then takes what is waiting.
    bool ServeOnce(std::chrono::milliseconds within = 5s) {
        {
            std::unique_lock lock(FLock);
            if (!FWoken.wait_for(lock, within, [this] { return FWakeUps > 0; })) return false;
            --FWakeUps;
        }
        Channel.ServeBatches([this](const TPacks& packs) { Taken.push_back(packs); });
        return true;
    }

    TPackChannel Channel;
    std::vector<TPacks> Taken;

private:
    std::mutex FLock;
    std::condition_variable FWoken;
    int FWakeUps = 0;
};

std::future<bool> handOver(const std::wstring& channel, TPacks packs, DWORD timeout = 5000) {
    return std::async(std::launch::async, [channel, packs = std::move(packs), timeout] {
        return HandPacksToRunningWindow(channel, packs, timeout);
    });
}

// A caller that writes raw bytes and reports what the window answered: its byte, or 0 when the
// window hung up without one.
char rawCaller(const std::wstring& channel, const std::string& bytes) {
    const HANDLE pipe = CreateFileW(channel.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) return 0;
    DWORD moved = 0;
    if (!bytes.empty()) {
        WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), &moved, nullptr);
    }
    char answer = 0;
    if (!ReadFile(pipe, &answer, 1, &moved, nullptr) || moved != 1) answer = 0;
    CloseHandle(pipe);
    return answer;
}

TEST(PackChannelTest, HandsThePacksToTheWindowInOrder) {
    Window window(uniqueChannel());
    ASSERT_TRUE(window.Open());
    const TPacks packs{u"C:\\Packs\\Autumn.themepack", u"D:\\\u00c9t\u00e9\\Winter.deskthemepack"};
    auto caller = handOver(window.Channel.Name(), packs);
    ASSERT_TRUE(window.ServeOnce());
    EXPECT_TRUE(caller.get());
    ASSERT_EQ(window.Taken.size(), 1u);
    EXPECT_EQ(window.Taken[0], packs);
    // The pipe serves the next caller as well.
    auto next = handOver(window.Channel.Name(), {u"C:\\Other.themepack"});
    ASSERT_TRUE(window.ServeOnce());
    EXPECT_TRUE(next.get());
    ASSERT_EQ(window.Taken.size(), 2u);
}

TEST(PackChannelTest, WithoutAWindowTheCallerKeepsItsPacks) {
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(HandPacksToRunningWindow(uniqueChannel(), {u"C:\\A.themepack"}, 5000));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
}

TEST(PackChannelTest, OneWindowPerChannel) {
    const std::wstring channel = uniqueChannel();
    Window first(channel);
    ASSERT_TRUE(first.Open());
    TPackChannel second(channel);
    EXPECT_FALSE(second.Listen());
}

TEST(PackChannelTest, PacksTheWindowNeverTakesStayWithTheCaller) {
    HandOver::TLimits limits;
    limits.Deadline = 300ms;
    Window window(uniqueChannel(), limits);
    ASSERT_TRUE(window.Open());
    auto caller = handOver(window.Channel.Name(), {u"C:\\A.themepack"});
    EXPECT_FALSE(caller.get());
    // Served after the caller was cut off, the packs are not taken twice.
    ASSERT_TRUE(window.ServeOnce());
    EXPECT_TRUE(window.Taken.empty());
}

TEST(PackChannelTest, ClosingTheWindowCutsAWaitingCallerOff) {
    Window window(uniqueChannel());
    ASSERT_TRUE(window.Open());
    const auto started = std::chrono::steady_clock::now();
    auto caller = handOver(window.Channel.Name(), {u"C:\\A.themepack"}, 20000);
    // The packs arrived; the window closes before it takes them.
    std::this_thread::sleep_for(300ms);
    window.Channel.Stop();
    EXPECT_FALSE(caller.get());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    EXPECT_TRUE(window.Taken.empty());
}

struct RefusedCase {
    const char* label;
    std::string bytes;
};

class RefusedMessageTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedMessageTest, IsCutOffAndTheNextCallerServed) {
    HandOver::TLimits limits;
    limits.LargestPayload = 64;
    Window window(uniqueChannel(), limits);
    ASSERT_TRUE(window.Open());
    EXPECT_EQ(rawCaller(window.Channel.Name(), GetParam().bytes), 0);
    auto caller = handOver(window.Channel.Name(), {u"C:\\A.themepack"});
    ASSERT_TRUE(window.ServeOnce());
    EXPECT_TRUE(caller.get());
    EXPECT_EQ(window.Taken, (std::vector<TPacks>{{u"C:\\A.themepack"}}));
}

INSTANTIATE_TEST_SUITE_P(
    Messages, RefusedMessageTest,
    ::testing::Values(RefusedCase{"WrongTag", std::string("X\0\0\0\x02"
                                                          "a\0",
                                                          7)},
                      RefusedCase{"OverTheLimit",
                                  std::string("P\0\0\0\x41", 5) + std::string(65, 'a')},
                      RefusedCase{"CutInsideAPath", std::string("P\0\0\0\x03"
                                                                "abc",
                                                                8)},
                      RefusedCase{"MoreAfterTheMessage", std::string("P\0\0\0\x02"
                                                                     "a\0"
                                                                     "P",
                                                                     8)}),
    [](const auto& info) { return info.param.label; });

TEST(PackChannelTest, AStalledCallerHoldsNobodyUpAndIsCutOff) {
    HandOver::TLimits limits;
    limits.MostCallers = 2;
    limits.Deadline = 1500ms;
    Window window(uniqueChannel(), limits);
    ASSERT_TRUE(window.Open());
    // Connects and says nothing.
    auto stalled = std::async(std::launch::async,
                              [&] { return rawCaller(window.Channel.Name(), std::string()); });
    std::this_thread::sleep_for(200ms);
    const auto started = std::chrono::steady_clock::now();
    auto caller = handOver(window.Channel.Name(), {u"C:\\A.themepack"});
    ASSERT_TRUE(window.ServeOnce());
    EXPECT_TRUE(caller.get());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
    EXPECT_EQ(stalled.get(), 0);
}

}  // namespace
