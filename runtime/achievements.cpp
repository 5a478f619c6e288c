/*
 * Keeps the unlocked achievements as a bit set and mirrors it to a text file, behind an interface
 * of queued requests and callbacks. Unlock sets a bit and marks a store as pending, Update turns
 * that into a queued request, and SteamAPI_RunCallbacks does the file work and reports to the
 * registered listeners, CAchievements among them. SteamStartup has to come before CAchievements is
 * constructed, because the constructor takes its service pointers once. After that, Update and the
 * pump both have to keep running for an unlock to reach the file.
 */
#include "runtime/achievements.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <memory>

#include "platform/services.h"
#include "platform/window_system.h"
#include "runtime/durable_file.h"

CAchievements* g_Achievements = nullptr;

namespace {

// Hands one callback's data to every listener.
template <typename Data>
void Notify(const std::vector<UserStatsListener*>& listeners,
            void (UserStatsListener::*callback)(const Data&), const Data& data) {
    for (UserStatsListener* listener : listeners) {
        (listener->*callback)(data);
    }
}

constexpr uint32_t kLocalAppId = 0x4D5653;
constexpr char kNamePrefix[] = "NEW_ACHIEVEMENT_1_";

// Holds the three interfaces together so they start and end as one; the accessors hand out
// pointers into it, which dangle once it is reset or replaced.
struct LocalService {
    LocalUser user;
    LocalUtils utils;
    LocalUserStats stats;
    explicit LocalService(std::string path) : stats(std::move(path)) {}
};

std::unique_ptr<LocalService> g_service;
LocalController g_controller;
std::vector<UserStatsListener*> g_listeners;
std::string g_store_path = "data/achievements";
DebugTextSink g_debug_sink;

void DebugText(const char* format, ...) __attribute__((format(printf, 1, 2)));
void DebugText(const char* format, ...) {
    char buffer[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (g_debug_sink) {
        g_debug_sink(buffer);
    } else {
        std::fputs(buffer, stderr);
    }
}

// The number must be within 0 to 8 here, since a negative shift is undefined and a bit from 16 up
// is lost in the cast. Bit(3) is 8.
uint16_t Bit(int32_t number) {
    return static_cast<uint16_t>(1u << number);
}

}  // namespace

std::string AchievementName(int32_t number) {
    return kNamePrefix + std::to_string(number);
}

// Compares with the generated names instead of parsing digits, so just the exact spelling counts:
// "NEW_ACHIEVEMENT_1_3" gives 3, while "NEW_ACHIEVEMENT_1_03" or a trailing space gives -1.
int32_t AchievementNumber(std::string_view name) {
    for (int32_t number = 0; number < kAchievementCount; ++number) {
        if (name == AchievementName(number)) {
            return number;
        }
    }
    return -1;
}

// ---- Local stats ----

LocalUserStats::LocalUserStats(std::string store_path) : store_path_(std::move(store_path)) {}

bool LocalUserStats::RequestCurrentStats() {
    requests_.push_back(Request::Read);
    return true;
}

bool LocalUserStats::SetAchievement(const char* name) {
    if (!loaded_ || name == nullptr) {
        return false;
    }
    const int32_t number = AchievementNumber(name);
    if (number < 0) {
        return false;
    }
    unlocked_ |= Bit(number);
    return true;
}

bool LocalUserStats::GetAchievement(const char* name, bool* achieved) const {
    if (!loaded_ || name == nullptr || achieved == nullptr) {
        return false;
    }
    const int32_t number = AchievementNumber(name);
    if (number < 0) {
        return false;
    }
    *achieved = (unlocked_ & Bit(number)) != 0;
    return true;
}

bool LocalUserStats::StoreStats() {
    if (!loaded_) {
        return false;
    }
    requests_.push_back(Request::Write);
    return true;
}

int32_t LocalUserStats::ReadStore() {
    rewrite_due_ = false;
    const int fd = ::open(store_path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // No store yet: nothing has been unlocked.
        return errno == ENOENT ? kResultOK : kResultFail;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        // Not a file the store could be read from or replaced over: asked again later.
        ::close(fd);
        return kResultFail;
    }
    // One byte over the limit lets an oversized file be told from one of exactly 4096 bytes:
    // filling all 4097 means too large.
    std::string text(kMaxStoreBytes + 1, '\0');
    size_t size = 0;
    while (size < text.size()) {
        const ssize_t n = ::read(fd, text.data() + size, text.size() - size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            ::close(fd);
            return kResultFail;
        }
        if (n == 0) {
            break;
        }
        size += static_cast<size_t>(n);
    }
    ::close(fd);
    if (size > kMaxStoreBytes) {
        // No store of ours grows this large: it holds nothing we can trust. Start empty and
        // put a good store in its place.
        rewrite_due_ = true;
        return kResultOK;
    }
    text.resize(size);
    // One name per line. Known names count whatever surrounds them; bytes that no text store
    // holds mean damage, and the store is rewritten from what was recognised.
    uint16_t found = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string_view line(text.data() + start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        for (const char c : line) {
            const auto byte = static_cast<unsigned char>(c);
            // The unsigned value matters: where char is signed, a byte such as 0xC3 would be
            // negative and count as a control byte. A carriage return inside a line does count as
            // damage; one at its end was stripped above.
            if (byte < 0x20 && c != '\t') {
                rewrite_due_ = true;
            }
        }
        const int32_t number = AchievementNumber(line);
        if (number >= 0) {
            found |= Bit(number);
        }
        // Steps past the newline; a last line without one has end equal to the size, so start goes
        // beyond it and the loop ends.
        start = end + 1;
    }
    // The file decides stored_, but unlocks held in memory are merged, not replaced. With
    // unlocked_ 0b101 and a file holding 0b011, unlocked_ becomes 0b111 and bit 2 still counts as
    // new at the next write.
    stored_ = found;
    unlocked_ |= found;
    return kResultOK;
}

int32_t LocalUserStats::WriteStore() {
    std::string text;
    for (int32_t number = 0; number < kAchievementCount; ++number) {
        if (unlocked_ & Bit(number)) {
            text += AchievementName(number) + "\n";
        }
    }
    const size_t slash = store_path_.find_last_of('/');
    // Creates one folder level, "data" for "data/achievements"; a path without a slash or directly
    // under the root needs none. The result is ignored because mkdir also fails when the folder
    // already exists.
    if (slash != std::string::npos && slash != 0) {
        // The store's own folder; it may not exist before the first unlock.
        (void)::mkdir(store_path_.substr(0, slash).c_str(), 0777);
    }
    return WriteFileDurably(store_path_, text.data(), text.size()) == kFileResultSuccess
               ? kResultOK
               : kResultFail;
}

void LocalUserStats::RunCallbacks(uint64_t game_id,
                                  const std::vector<UserStatsListener*>& listeners) {
    // Requests made by the callbacks themselves wait for the next pump.
    std::deque<Request> pending;
    // Swapping also keeps this loop valid, since a callback that queues a request would otherwise
    // push into the deque being iterated.
    pending.swap(requests_);
    for (Request request : pending) {
        if (request == Request::Read) {
            UserStatsReceived_t data;
            data.game_id = game_id;
            data.result = ReadStore();
            if (data.result == kResultOK) {
                // Must be set before the listeners are told: CAchievements answers by calling
                // SetAchievement, which refuses while this is false.
                loaded_ = true;
                // A damaged store is replaced at once, so it is not found damaged again; if
                // that fails, the next store writes it all the same.
                if (rewrite_due_ && WriteStore() == kResultOK) {
                    stored_ = unlocked_;
                }
                rewrite_due_ = false;
            }
            Notify(listeners, &UserStatsListener::OnUserStatsReceived, data);
            continue;
        }
        // Taken before the write, because success makes stored_ equal to unlocked_ and the
        // difference is gone. With unlocked_ 0b0110 and stored_ 0b0010 this is 0b0100, so
        // achievement 2 is reported below.
        const uint16_t newly = static_cast<uint16_t>(unlocked_ & ~stored_);
        UserStatsStored_t data;
        data.game_id = game_id;
        data.result = WriteStore();
        if (data.result == kResultOK) {
            stored_ = unlocked_;
        }
        Notify(listeners, &UserStatsListener::OnUserStatsStored, data);
        if (data.result != kResultOK) {
            continue;
        }
        for (int32_t number = 0; number < kAchievementCount; ++number) {
            if (!(newly & Bit(number))) {
                continue;
            }
            UserAchievementStored_t stored;
            stored.game_id = game_id;
            std::snprintf(stored.achievement_name, sizeof(stored.achievement_name), "%s",
                          AchievementName(number).c_str());
            Notify(listeners, &UserStatsListener::OnAchievementStored, stored);
        }
    }
}

uint32_t LocalUtils::GetAppID() const {
    return kLocalAppId;
}

// ---- Service start-up and pump ----

int SteamStartup() {
    g_service = std::make_unique<LocalService>(g_store_path);
    if (!g_controller.Init()) {
        DebugText("SteamController()->Init failed.\n");
        if (platform::WindowSystem* window = platform::Current().window) {
            window->ShowMessage(u"Fatal Error", u"SteamController()->Init failed.\n");
        }
        g_service.reset();
        return 1;
    }
    return 0;
}

void SteamAPI_Shutdown() {
    // Requests still queued are dropped with the service, so a store that must reach the file has
    // to be pumped first.
    g_service.reset();
}

void SteamAPI_RunCallbacks() {
    if (g_service == nullptr) {
        return;
    }
    // Iterates over a copy, so callbacks may register or unregister listeners. One removed during
    // the pump can still be called until it ends and must stay alive that long.
    const std::vector<UserStatsListener*> listeners = g_listeners;
    g_service->stats.RunCallbacks(g_service->utils.GetAppID(), listeners);
}

void SteamAPI_RegisterCallback(UserStatsListener* listener) {
    if (std::find(g_listeners.begin(), g_listeners.end(), listener) == g_listeners.end()) {
        g_listeners.push_back(listener);
    }
}

void SteamAPI_UnregisterCallback(UserStatsListener* listener) {
    g_listeners.erase(std::remove(g_listeners.begin(), g_listeners.end(), listener),
                      g_listeners.end());
}

LocalUser* SteamUser() {
    return g_service ? &g_service->user : nullptr;
}
LocalUtils* SteamUtils() {
    return g_service ? &g_service->utils : nullptr;
}
LocalUserStats* SteamUserStats() {
    return g_service ? &g_service->stats : nullptr;
}
LocalController* SteamController() {
    return &g_controller;
}

void SetAchievementStorePath(std::string path) {
    g_store_path = std::move(path);
}

void SetAchievementsDebugSink(DebugTextSink sink) {
    g_debug_sink = std::move(sink);
}

// ---- Achievements ----

CAchievements::CAchievements() {
    SteamAPI_RegisterCallback(this);
    registered_ = true;
    if (LocalUtils* utils = SteamUtils()) {
        // The callbacks are matched against this id. The pump sends the unmasked one, and the two
        // agree because kLocalAppId fits in 24 bits.
        game_id_ = utils->GetAppID() & 0xFFFFFFu;
    }
    // Without a started service both are null: Update then gives up asking and Unlock does
    // nothing.
    user_ = SteamUser();
    stats_ = SteamUserStats();
}

CAchievements::~CAchievements() {
    if (registered_) {
        SteamAPI_UnregisterCallback(this);
    }
}

void CAchievements::Update() {
    if (!requested_) {
        if (stats_ == nullptr || user_ == nullptr) {
            requested_ = true;
            return;
        }
        if (retry_wait_ > 0) {
            --retry_wait_;
            return;
        }
        // A refused request is made again next frame.
        requested_ = stats_->RequestCurrentStats();
    }
    // Several unlocks between two calls share one write. The flag is kept until StoreStats accepts
    // the request.
    if (stats_valid_ && store_pending_) {
        store_pending_ = !stats_->StoreStats();
    }
}

void CAchievements::Unlock(int32_t number) {
    if (stats_ == nullptr) {
        return;
    }
    // The range check guards the shift in Bit; a number outside it goes on to SetAchievement,
    // which finds no such name and refuses it.
    if (!stats_valid_ && number >= 0 && number < kAchievementCount) {
        // The service takes no unlock before the stats are in; keep it for then.
        early_unlocks_ |= Bit(number);
    }
    stats_->SetAchievement(AchievementName(number).c_str());
    store_pending_ = true;
}

void CAchievements::OnUserStatsReceived(const UserStatsReceived_t& data) {
    if (stats_ == nullptr || data.game_id != game_id_) {
        return;
    }
    if (data.result != kResultOK) {
        DebugText("RequestStats - failed, %d\n", data.result);
        // Asked again after a pause that doubles with every failure, so a store that stays
        // unreadable costs a read now and then, not one every frame.
        requested_ = false;
        // Repeated failures give waits of 1, 2, 4 and so on up to 256. Update spends one call per
        // step of the wait, so after the first failure one call is skipped and the next one asks
        // again.
        retry_wait_ = retry_delay_;
        retry_delay_ = std::min(retry_delay_ * 2, kMaxRetryDelayFrames);
        return;
    }
    DebugText("Received stats and achievements from Steam\n");
    stats_valid_ = true;
    retry_delay_ = 1;
    retry_wait_ = 0;
    for (int32_t number = 0; number < kAchievementCount; ++number) {
        if (early_unlocks_ & Bit(number)) {
            stats_->SetAchievement(AchievementName(number).c_str());
            store_pending_ = true;
        }
    }
    early_unlocks_ = 0;
}

void CAchievements::OnUserStatsStored(const UserStatsStored_t& data) {
    if (data.game_id != game_id_) {
        return;
    }
    if (data.result == kResultOK) {
        DebugText("StoreStats - success\n");
    } else if (data.result == kResultInvalidParam) {
        DebugText("StoreStats - some failed to validate\n");
        UserStatsReceived_t received;
        received.game_id = game_id_;
        received.result = kResultOK;
        OnUserStatsReceived(received);
    } else {
        DebugText("StoreStats - failed, %d\n", data.result);
    }
}

void CAchievements::OnAchievementStored(const UserAchievementStored_t& data) {
    if (data.game_id != game_id_) {
        return;
    }
    // The local pump fills in the name and leaves both progress values at 0, so its notices take
    // this branch.
    if (data.max_progress == 0) {
        DebugText("Achievement '%.127s' unlocked!", data.achievement_name);
    } else {
        DebugText("Achievement '%.127s' progress callback, (%d,%d)\n", data.achievement_name,
                  static_cast<int>(data.current_progress), static_cast<int>(data.max_progress));
    }
}

void UnlockAchievement(int32_t number) {
    if (g_Achievements != nullptr) {
        g_Achievements->Unlock(number);
    }
}
