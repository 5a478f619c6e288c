#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The online stats service is not available on this platform: a local store with the same
// operations stands in for it. It always starts, delivers its callbacks only inside
// SteamAPI_RunCallbacks, and keeps the unlocked achievements in a small file.

constexpr int32_t kAchievementCount = 9;
constexpr int32_t kResultOK = 1;
constexpr int32_t kResultFail = 2;
constexpr int32_t kResultInvalidParam = 8;

struct UserStatsReceived_t {
    uint64_t game_id = 0;
    int32_t result = 0;
};

struct UserStatsStored_t {
    uint64_t game_id = 0;
    int32_t result = 0;
};

struct UserAchievementStored_t {
    uint64_t game_id = 0;
    char achievement_name[128] = {};
    uint32_t current_progress = 0;
    uint32_t max_progress = 0;
};

// Receives the stats callbacks during SteamAPI_RunCallbacks.
class UserStatsListener {
public:
    virtual ~UserStatsListener() = default;
    virtual void OnUserStatsReceived(const UserStatsReceived_t& data) = 0;
    virtual void OnUserStatsStored(const UserStatsStored_t& data) = 0;
    virtual void OnAchievementStored(const UserAchievementStored_t& data) = 0;
};

// "NEW_ACHIEVEMENT_1_<number>"; the number of such a name, or -1 for any other text.
std::string AchievementName(int32_t number);
int32_t AchievementNumber(std::string_view name);

// The stats of the one local user: the nine achievements, kept in the store file.
class LocalUserStats {
public:
    static constexpr size_t kMaxStoreBytes = 4096;

    explicit LocalUserStats(std::string store_path);

    // Queues the reading of the store; the result arrives as a stats-received callback. A
    // store too large or damaged to be ours reads as what could be recognised (nothing, when
    // too large) and is rewritten at once; a store that can't be read at all fails.
    bool RequestCurrentStats();
    // False until the stats have arrived, and for names that are not achievements.
    bool SetAchievement(const char* name);
    bool GetAchievement(const char* name, bool* achieved) const;
    // Queues the writing of the store; false until the stats have arrived.
    bool StoreStats();

    const std::string& store_path() const { return store_path_; }

    // Runs the queued requests and hands their callbacks to `listeners`.
    void RunCallbacks(uint64_t game_id, const std::vector<UserStatsListener*>& listeners);

private:
    enum class Request { Read, Write };

    int32_t ReadStore();
    int32_t WriteStore();

    std::string store_path_;
    std::deque<Request> requests_;
    bool loaded_ = false;
    // The store just read was damaged or too large and is to be replaced.
    bool rewrite_due_ = false;
    uint16_t unlocked_ = 0;  // one bit per achievement number
    uint16_t stored_ = 0;    // what the store file holds
};

// The user, as far as the local store needs one.
class LocalUser {
public:
    bool BLoggedOn() const { return true; }
};

class LocalUtils {
public:
    uint32_t GetAppID() const;
};

// The controller interface: it reports no controller and never fails.
class LocalController {
public:
    bool Init() { return true; }
    bool Shutdown() { return true; }
    int32_t GetConnectedControllers() const { return 0; }
};

// Brings the local service up: 0 when the game may go on, 1 when it must end (a message has
// been shown). The local store always comes up.
int SteamStartup();
void SteamAPI_Shutdown();
void SteamAPI_RunCallbacks();
void SteamAPI_RegisterCallback(UserStatsListener* listener);
void SteamAPI_UnregisterCallback(UserStatsListener* listener);

// The interfaces; null before SteamStartup and after SteamAPI_Shutdown.
LocalUser* SteamUser();
LocalUtils* SteamUtils();
LocalUserStats* SteamUserStats();
// Available at all times.
LocalController* SteamController();

// Where the store file goes (written through runtime/durable_file.h); "data/achievements" under the
// working folder unless changed before SteamStartup.
void SetAchievementStorePath(std::string path);

// Diagnostic lines go here; standard error unless replaced.
using DebugTextSink = std::function<void(std::string_view)>;
void SetAchievementsDebugSink(DebugTextSink sink);

class CAchievements final : public UserStatsListener {
public:
    CAchievements();
    ~CAchievements() override;
    CAchievements(const CAchievements&) = delete;
    CAchievements& operator=(const CAchievements&) = delete;

    void Update();
    void Unlock(int32_t number);

    void OnUserStatsReceived(const UserStatsReceived_t& data) override;
    void OnUserStatsStored(const UserStatsStored_t& data) override;
    void OnAchievementStored(const UserAchievementStored_t& data) override;

    uint64_t game_id() const { return game_id_; }
    bool requested() const { return requested_; }
    bool stats_valid() const { return stats_valid_; }
    bool store_pending() const { return store_pending_; }
    // Frames still to wait before a failed stats request is made again.
    int32_t retry_wait() const { return retry_wait_; }

    // The longest pause between two failed stats requests (about 8.5 s).
    static constexpr int32_t kMaxRetryDelayFrames = 256;

private:
    bool registered_ = false;
    uint64_t game_id_ = 0;
    LocalUser* user_ = nullptr;
    LocalUserStats* stats_ = nullptr;
    bool requested_ = false;
    bool stats_valid_ = false;
    bool store_pending_ = false;
    // Unlocks made before the stats arrived, applied once they do.
    uint16_t early_unlocks_ = 0;
    // Pause before the next request after a failed one, and what is left of it.
    int32_t retry_delay_ = 1;
    int32_t retry_wait_ = 0;
};

// The one achievements object; null until the game system creates it and after it is gone.
extern CAchievements* g_Achievements;

// The one call screens unlock achievements with (numbers 0 to 8).
void UnlockAchievement(int32_t number);
