/*
 * Keeps a SoundFont file's bytes in memory and lets FluidSynth open them by a made-up name, as if
 * they were a file. read() loads the bytes and enters them by name in a registry behind a mutex;
 * the callbacks that loader() installs find them there, and each open handle then shares
 * ownership. Destroying the object removes the name, so later opens fail, while handles already
 * open read on undisturbed.
 */
#include "platform/midi/fluidsynth/in_memory_soundfont.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>

#include "platform/midi/fluidsynth/fluidsynth_library.h"

namespace tonkelin {

struct InMemorySoundFont::Bytes {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
};

namespace {

// The copies alive, by name. FluidSynth's loader callbacks get only a name, and may run on any
// thread that loads samples.
struct Registry {
    std::mutex mutex;
    // Weak references, so that the registry itself keeps no bytes in memory: the InMemorySoundFont
    // and the open handles own them.
    std::map<std::string, std::weak_ptr<const InMemorySoundFont::Bytes>> copies;
};

Registry& registry() {
    static Registry* const instance = new Registry;  // outlives any synthesizer left running
    return *instance;
}

// An open "file": its own position over shared bytes, which it keeps alive.
struct OpenCopy {
    std::shared_ptr<const InMemorySoundFont::Bytes> bytes;
    fluid_long_long_t position = 0;
};

void* openCopy(const char* name) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.copies.find(name);
    if (it == r.copies.end()) return nullptr;
    // Ownership is taken with the mutex still held, which settles a race with the destructor:
    // either the name is already erased, or this handle owns the bytes before the object lets go
    // of them.
    std::shared_ptr<const InMemorySoundFont::Bytes> bytes = it->second.lock();
    if (!bytes) return nullptr;
    return new OpenCopy{std::move(bytes), 0};
}

int readCopy(void* buffer, fluid_long_long_t count, void* handle) {
    auto* copy = static_cast<OpenCopy*>(handle);
    const auto size = static_cast<fluid_long_long_t>(copy->bytes->size);
    // All or nothing: with 100 bytes and the position at 90, a count of 10 succeeds and 11 fails,
    // copying nothing and leaving the position alone. Subtracting, rather than adding count to the
    // position, keeps a huge count from overflowing.
    if (count < 0 || copy->position < 0 || count > size - copy->position) return FLUID_FAILED;
    std::memcpy(buffer, copy->bytes->data.get() + copy->position, std::size_t(count));
    copy->position += count;
    return FLUID_OK;
}

int seekCopy(void* handle, fluid_long_long_t offset, int origin) {
    auto* copy = static_cast<OpenCopy*>(handle);
    const auto size = static_cast<fluid_long_long_t>(copy->bytes->size);
    fluid_long_long_t position = offset;
    if (origin == SEEK_CUR) {
        position += copy->position;
    } else if (origin == SEEK_END) {
        position += size;
    } else if (origin != SEEK_SET) {
        return FLUID_FAILED;
    }
    // The end itself is a valid position: in 100 bytes, SEEK_END with offset -10 gives 90 and with
    // 0 gives 100, but 101 is refused and the old position stays.
    if (position < 0 || position > size) return FLUID_FAILED;
    copy->position = position;
    return FLUID_OK;
}

fluid_long_long_t tellCopy(void* handle) {
    return static_cast<OpenCopy*>(handle)->position;
}

int closeCopy(void* handle) {
    delete static_cast<OpenCopy*>(handle);
    return FLUID_OK;
}

}  // namespace

std::unique_ptr<InMemorySoundFont> InMemorySoundFont::read(const std::string& path) {
    // Opened at its end, so that tellg() gives the size; a failed tellg() gives -1 and is turned
    // away below together with an empty file.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) return nullptr;
    const std::streamoff size = file.tellg();
    if (size <= 0) return nullptr;
    auto bytes = std::make_shared<Bytes>();
    // Not zeroed first: every byte is read over at once.
    bytes->data.reset(new char[std::size_t(size)]);
    bytes->size = std::size_t(size);
    file.seekg(0);
    // A file cut short while it is read is unusable as any other broken one.
    if (!file.read(bytes->data.get(), size) || file.gcount() != size) return nullptr;

    // Counted across the process, so reading one path twice gives two names, ending in 1 and 2.
    static std::atomic<unsigned> copies{0};
    std::string name = "tonkelin-soundfont-in-memory:" + std::to_string(++copies);
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        // Must come before the return, which moves the name away.
        r.copies[name] = bytes;
    }
    return std::unique_ptr<InMemorySoundFont>(new InMemorySoundFont(std::move(name), bytes));
}

InMemorySoundFont::InMemorySoundFont(std::string name, std::shared_ptr<const Bytes> bytes)
    : m_name(std::move(name)), m_bytes(std::move(bytes)) {}

InMemorySoundFont::~InMemorySoundFont() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.copies.erase(m_name);
}

std::size_t InMemorySoundFont::size() const {
    return m_bytes->size;
}

fluid_sfloader_t* InMemorySoundFont::loader(const FluidSynthLibrary& fluid,
                                            fluid_settings_t* settings) {
    fluid_sfloader_t* loader = fluid.new_defsfloader(settings);
    if (loader == nullptr) return nullptr;
    if (fluid.sfloader_set_callbacks(loader, openCopy, readCopy, seekCopy, tellCopy, closeCopy) !=
        FLUID_OK) {
        // Until it is returned, the loader belongs to this function.
        fluid.delete_sfloader(loader);
        return nullptr;
    }
    return loader;
}

}  // namespace tonkelin
