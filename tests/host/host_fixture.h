// A fresh game for each bridge test: initial shared state, an empty in-memory store, a
// captured event log and a recording host as the current host.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/GameState.h"
#include "engine/log.h"
#include "engine/store.h"
#include "host/recording_host.h"

struct LoggedLine {
    std::string text;  // without the time stamp
    std::thread::id thread;
};

// Registers itself as the event log's sink with a pointer to itself, which is why it cannot be
// copied and why the destructor takes the sink away. The mutex is there because a reward may log
// from a second thread.
class CapturedLog {
public:
    CapturedLog() {
        engine::EventLog::setSink([this](const std::string& line) {
            std::lock_guard lock(mutex_);
            // The time stamp ends at the first space; a line without one is kept whole.
            const auto space = line.find(' ');
            lines_.push_back({space == std::string::npos ? line : line.substr(space + 1),
                              std::this_thread::get_id()});
        });
    }
    ~CapturedLog() { engine::EventLog::setSink(nullptr); }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    std::vector<LoggedLine> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        // lines() locks only while copying, so the readers built on it never hold the mutex
        // themselves.
        for (const LoggedLine& line : lines()) out.push_back(line.text);
        return out;
    }
    // Lines of one category ("host", "warn", ...), without the category.
    std::vector<std::string> category(const std::string& name) const {
        std::vector<std::string> out;
        for (const std::string& text : texts()) {
            // A line that is the bare category counts too, as an empty string.
            if (text == name) out.emplace_back();
            // The space keeps "host" from matching "host-missing moreGames".
            if (text.rfind(name + " ", 0) == 0) out.push_back(text.substr(name.size() + 1));
        }
        return out;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<LoggedLine> lines_;
};

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGameState();
        engine::KeyValueStore::setShared(engine::KeyValueStore::inMemory());
        auto host = std::make_unique<RecordingHost>();
        host_ = host.get();
        Host::setCurrent(std::move(host));
        // Comes last, so that nothing logged during set-up reaches a test.
        log_.clear();
    }
    void TearDown() override {
        Host::setCurrent(nullptr);
        ResetGameState();
    }

    static std::vector<engine::KeyValueStore::Entry> storeEntries() {
        return engine::KeyValueStore::shared().entries();
    }

    CapturedLog log_;
    // Valid only while the recording host is current.
    RecordingHost* host_ = nullptr;
};
