// Feeds arbitrary bytes to the input-script reader; whatever it accepts is recorded again
// with the recorder's writer, and that text must read back without a mistake. Nothing may
// stay allocated afterwards.
#include <cstdint>
#include <cstring>
#include <string>

#include "db/memory.h"
#include "wm/input_script.h"

namespace {

void collect(const char* line, void* user) {
    std::string* text = static_cast<std::string*>(user);
    *text += line;
    *text += '\n';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int32_t blocks = heap_statistics().blocks;
    input_script script;
    char error[256];
    if (script_parse("fuzz", reinterpret_cast<const char*>(data), size, &script, error,
                     sizeof error) == 0) {
        std::string text;
        script_recorder recorder;
        uint32_t now = 0;
        script_recorder_start(&recorder, now, collect, &text);
        for (int i = 0; i < script.event_count; i++) {
            const input_event& event = script.events[i];
            if (event.type == INPUT_WAIT) now += event.milliseconds;
            else script_record(&recorder, now, &event);
        }
        script_recorder_finish(&recorder, now);
        input_script again;
        if (script_parse("recorded", text.data(), text.size(), &again, error, sizeof error) != 0)
            __builtin_trap();
        script_free(&again);
        script_free(&script);
    } else if (!memchr(error, 0, sizeof error) || strncmp(error, "fuzz line ", 10) != 0) {
        __builtin_trap();
    }
    if (heap_statistics().blocks != blocks) __builtin_trap();
    return 0;
}
