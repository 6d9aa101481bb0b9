#pragma once
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace db {

class Connection;
class TGlobal_Library;

// The module-wide references of a call, in one place with one rule: the
// module's library (and so the shared connection) and, for each kind of
// window or data module that others reach by name (the work list, the call
// session's data module, the registration lookup), the instances alive.
// The current instance of a kind is the newest one still alive; freeing an
// instance makes the previous live one current again, so no reference ever
// points at a freed object.
class CallContext {
public:
    static CallContext& module();

    TGlobal_Library* library() const { return m_library; }
    void setLibrary(TGlobal_Library* lib) { m_library = lib; }
    // The library's connection; throws DbError when the module is not loaded.
    Connection& connection() const;

    template <class T>
    void enter(T* instance) { m_live[typeid(T)].push_back(instance); }
    template <class T>
    void leave(T* instance) { erase(typeid(T), instance); }
    template <class T>
    T* current() const { return static_cast<T*>(newest(typeid(T))); }

private:
    void erase(std::type_index kind, void* instance);
    void* newest(std::type_index kind) const;

    TGlobal_Library* m_library = nullptr;
    std::unordered_map<std::type_index, std::vector<void*>> m_live;
};

// Registers an instance for its lifetime (a member of the class it counts).
template <class T>
class LiveInstance {
public:
    explicit LiveInstance(T* self) : m_self(self) { CallContext::module().enter(self); }
    ~LiveInstance() { CallContext::module().leave(m_self); }
    LiveInstance(const LiveInstance&) = delete;
    LiveInstance& operator=(const LiveInstance&) = delete;

private:
    T* m_self;
};

} // namespace db
