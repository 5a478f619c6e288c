#pragma once

// Base of the process-wide services. Each service is built on first use as a function-local
// static (construction is thread-safe) and lives until the process exits; FinalizeGameSystem
// empties them beforehand, so their destructors find nothing left to release.
template <typename T>
class CSingleton {
public:
    CSingleton(const CSingleton&) = delete;
    CSingleton& operator=(const CSingleton&) = delete;

    static T& GetInstance() {
        static T instance;
        return instance;
    }

protected:
    CSingleton() = default;
    virtual ~CSingleton() = default;
};
