#pragma once

#include <cstddef>
#include <memory>
#include <string>

typedef struct _fluid_sfloader_t fluid_sfloader_t;
typedef struct _fluid_hashtable_t fluid_settings_t;

namespace tonkelin {

struct FluidSynthLibrary;

// A SoundFont file's bytes, read whole once, for FluidSynth to load from instead of the file.
// With samples loaded as instruments are chosen, they come from this copy: whatever becomes of
// the file later (removed, replaced, cut short), the synthesizer sounds as it would have then.
class InMemorySoundFont {
public:
    // Null when the file cannot be read whole.
    static std::unique_ptr<InMemorySoundFont> read(const std::string& path);
    ~InMemorySoundFont();
    InMemorySoundFont(const InMemorySoundFont&) = delete;
    InMemorySoundFont& operator=(const InMemorySoundFont&) = delete;

    // The name to give FluidSynth for these bytes, through a loader of loader(). It names no
    // file, and no other copy: FluidSynth's sample cache, which goes by name, keeps each copy
    // apart.
    const std::string& name() const { return m_name; }
    std::size_t size() const;

    // A SoundFont loader that opens the names of the copies alive in memory, and nothing else;
    // for fluid_synth_add_sfloader(). Null if FluidSynth cannot make one.
    static fluid_sfloader_t* loader(const FluidSynthLibrary& fluid, fluid_settings_t* settings);

    struct Bytes;

private:
    InMemorySoundFont(std::string name, std::shared_ptr<const Bytes> bytes);

    std::string m_name;
    std::shared_ptr<const Bytes> m_bytes;
};

}  // namespace tonkelin
