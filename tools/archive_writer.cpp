// Archive writer: normalises member names, groups them by directory in the case-insensitive
// key order the reader's binary searches expect, packs the members (and the chunks of a member)
// on two threads and lays out tables and data.
#include "tools/archive_writer.h"

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

#include "app/sorted_dict.h"
#include "tools/lzss_encode.h"

namespace {

// Each directory table entry carries 40 data bytes; archive_build passes no values, so they are
// written as zeros.
constexpr uint32_t DIRECTORY_DATA_SIZE = 40;
// Four big-endian 32-bit words per member: flags, offset, size and packed size.
constexpr uint32_t ENTRY_SIZE = 16;
// A table key stores its length in one byte, so 255 is the longest key.
constexpr size_t MAX_KEY = 255;
// The reader puts ".\" in front of every name and allows 259 characters in all.
constexpr size_t MAX_NAME = 257;
// In a chunk's 16-bit length word the top bit marks raw data, which leaves 15 bits for a packed
// length.
constexpr uint32_t MAX_PACKED_CHUNK = 0x7FFF;

// Orders keys with the same dict_compare the reader uses, so sorted tables match its binary
// searches.
bool key_less(const std::string& a, const std::string& b) { return dict_compare(a.c_str(), b.c_str()) < 0; }

std::string upper(std::string text) {
    // Only ASCII a to z are raised; every other byte is kept as it is.
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return text;
}

// Checks one path: no empty component, no leading or trailing backslash.
bool valid_path(const std::string& path) {
    if (path.empty() || path.front() == '\\' || path.back() == '\\') return false;
    // Two backslashes in a row would mean an empty component.
    return path.find("\\\\") == std::string::npos;
}

// Runs job(0) to job(count - 1) on two threads. Each job writes only its own result, so what
// comes out does not depend on which thread ran which job.
template <typename Job>
void run_on_two_threads(size_t count, const Job& job) {
    std::atomic<size_t> next{0};
    auto work = [&] {
        // next++ is an atomic fetch and increment, so each index from 0 to count - 1 is handed to
        // exactly one thread. Each thread stops at its first index at or above count.
        for (size_t k; (k = next++) < count;) job(k);
    };
    // With zero or one job no helper thread is started.
    if (count < 2) {
        work();
        return;
    }
    std::thread helper(work);
    work();
    helper.join();
}

std::vector<uint8_t> pack_chunks(const std::vector<uint8_t>& data) {
    constexpr size_t CHUNK = FDB_CHUNK_SIZE;
    // Rounds up, so a last partial chunk is counted, and empty data gives no chunks and an empty
    // result.
    size_t chunks = (data.size() + CHUNK - 1) / CHUNK;
    std::vector<std::vector<uint8_t>> packed_chunks(chunks);
    run_on_two_threads(chunks, [&](size_t k) {
        packed_chunks[k] = lzss_encode(data.data() + k * CHUNK, std::min(CHUNK, data.size() - k * CHUNK));
    });
    std::vector<uint8_t> out;
    for (size_t k = 0; k < chunks; k++) {
        size_t at = k * CHUNK;
        size_t length = std::min(CHUNK, data.size() - at);
        const std::vector<uint8_t>& packed = packed_chunks[k];
        // A chunk is stored raw when packing did not shrink it or its packed size would not fit in
        // 15 bits. A last chunk of 100 bytes that packs to 120 gets the word 0x8064, followed by
        // the 100 original bytes.
        bool raw = packed.size() >= length || packed.size() > MAX_PACKED_CHUNK;
        uint32_t word = raw ? uint32_t(0x8000 | length) : uint32_t(packed.size());
        out.push_back(uint8_t(word >> 8));
        out.push_back(uint8_t(word));
        if (raw)
            out.insert(out.end(), data.begin() + long(at), data.begin() + long(at + length));
        else
            out.insert(out.end(), packed.begin(), packed.end());
    }
    return out;
}

struct directory_plan {
    std::string key;
    std::vector<std::pair<std::string, size_t>> members; // name in the table, index of the file
};

} // namespace

void archive_put_be32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

archive_member_data archive_pack_member(const std::vector<uint8_t>& data, archive_method method) {
    // The member starts out stored, with an unpacked copy of the data and packed size 0. Every
    // early return gives back this form.
    archive_member_data member = {FDB_STORED, uint32_t(data.size()), 0, data};
    if (method == archive_method::stored || (method == archive_method::automatic && data.empty()))
        return member;
    // Whole packing is used when it is asked for, or in automatic mode up to ARCHIVE_WHOLE_LIMIT
    // bytes; larger data is packed chunk by chunk.
    bool whole = method == archive_method::whole ||
                 (method == archive_method::automatic && data.size() <= ARCHIVE_WHOLE_LIMIT);
    std::vector<uint8_t> packed = whole ? lzss_encode(data.data(), data.size()) : pack_chunks(data);
    // Packing that does not pay is only kept when the caller asked for it.
    if (method == archive_method::automatic && packed.size() >= data.size()) return member;
    member.flags = whole ? FDB_WHOLE_PACKED : FDB_CHUNKED;
    // Only whole packing records a packed size; chunked data carries its lengths in the chunk
    // words.
    member.packed_size = whole ? uint32_t(packed.size()) : 0;
    member.bytes = std::move(packed);
    return member;
}

void archive_put_table(std::vector<uint8_t>& out, const std::vector<std::string>& keys,
                       uint32_t capacity, uint32_t data_size,
                       const std::vector<std::vector<uint8_t>>& values) {
    // The header is four big-endian words: key count, capacity, data size per entry and a zero
    // word.
    archive_put_be32(out, uint32_t(keys.size()));
    archive_put_be32(out, capacity);
    archive_put_be32(out, data_size);
    archive_put_be32(out, 0);
    for (size_t i = 0; i < keys.size(); i++) {
        // The one-byte length truncates keys over 255, which is why archive_build rejects such
        // keys first.
        out.push_back(uint8_t(keys[i].size()));
        out.insert(out.end(), keys[i].begin(), keys[i].end());
        // A missing value is written as data_size zero bytes. A given value is written as it is
        // and should be data_size long.
        if (i < values.size())
            out.insert(out.end(), values[i].begin(), values[i].end());
        else
            out.insert(out.end(), data_size, 0);
    }
}

bool archive_build(const std::vector<archive_file>& files, const std::vector<std::string>& directories,
                   archive_method method, std::vector<uint8_t>& out, std::string& error) {
    // Keys are kept in dict_compare order, and two keys that compare equal are stored only once.
    std::set<std::string, decltype(&key_less)> directory_keys(key_less);
    for (const std::string& given : directories) {
        std::string key = upper(given);
        if (!valid_path(key)) {
            error = "directory name not usable in an archive (an empty part): " + given;
            return false;
        }
        if (key.size() > MAX_KEY) {
            error = "directory path longer than 255 bytes, more than a table key holds: " + given;
            return false;
        }
        // Adds every ancestor as its own directory: "A\B\C" adds "A", "A\B" and then "A\B\C".
        for (size_t cut = key.find('\\'); cut != std::string::npos; cut = key.find('\\', cut + 1))
            directory_keys.insert(key.substr(0, cut));
        directory_keys.insert(key);
    }
    std::vector<std::pair<std::string, std::string>> split(files.size()); // directory, name
    for (size_t i = 0; i < files.size(); i++) {
        std::string name = upper(files[i].name);
        size_t last = name.rfind('\\');
        std::string directory = last == std::string::npos ? "" : name.substr(0, last);
        std::string base = last == std::string::npos ? name : name.substr(last + 1);
        // The whole upper-cased name is checked; its directory and base name were split off above.
        if (!valid_path(name) || name.size() > MAX_NAME) {
            error = "file name not usable in an archive (an empty part, or longer than 257 bytes): " +
                    files[i].name;
            return false;
        }
        // Each table key carries its length in one byte.
        if (base.size() > MAX_KEY || directory.size() > MAX_KEY) {
            error = std::string(base.size() > MAX_KEY ? "file name" : "folder path") +
                    " longer than 255 bytes, more than a table key holds: " + files[i].name;
            return false;
        }
        // Sizes above 0x7FFFFFFF are refused.
        if (files[i].data.size() > 0x7FFFFFFFu) {
            error = "file larger than 2 GB: " + files[i].name;
            return false;
        }
        for (size_t cut = directory.find('\\'); cut != std::string::npos; cut = directory.find('\\', cut + 1))
            directory_keys.insert(directory.substr(0, cut));
        // Files in the root have an empty directory and go into the root table, so no empty key is
        // added.
        if (!directory.empty()) directory_keys.insert(directory);
        split[i] = {directory, base};
    }

    // The root comes first and its key must sort before every other key.
    std::vector<directory_plan> plan(1);
    // The root gets the key "." when the set is empty or "." sorts before the first directory;
    // otherwise its key stays empty.
    if (directory_keys.empty() || key_less(".", *directory_keys.begin())) plan[0].key.push_back('.');
    for (const std::string& key : directory_keys) plan.push_back({key, {}});
    for (size_t i = 0; i < files.size(); i++) {
        size_t at = 0;
        // Every file's directory was inserted above, so lower_bound lands on its exact entry; root
        // files stay at index 0.
        if (!split[i].first.empty())
            at = size_t(std::lower_bound(plan.begin() + 1, plan.end(), split[i].first,
                                         [](const directory_plan& d, const std::string& k) {
                                             return key_less(d.key, k);
                                         }) - plan.begin());
        plan[at].members.push_back({split[i].second, i});
    }
    for (directory_plan& directory : plan) {
        auto& members = directory.members;
        std::sort(members.begin(), members.end(),
                  [](const auto& a, const auto& b) { return key_less(a.first, b.first); });
        for (size_t j = 1; j < members.size(); j++) {
            // After sorting, names that compare equal sit side by side, so checking neighbours
            // finds every duplicate.
            if (dict_compare(members[j - 1].first.c_str(), members[j].first.c_str()) == 0) {
                error = "two files share one name in the archive: " + files[members[j - 1].second].name +
                        " and " + files[members[j].second].name;
                return false;
            }
        }
    }

    std::vector<std::string> directory_names;
    for (const directory_plan& directory : plan) directory_names.push_back(directory.key);
    std::vector<uint8_t> tables;
    archive_put_table(tables, directory_names, uint32_t(plan.size()), DIRECTORY_DATA_SIZE, {});
    std::vector<archive_member_data> packed(files.size());
    // Each job writes only its own slot, so the packed results do not depend on which thread ran
    // which job.
    run_on_two_threads(files.size(), [&](size_t k) { packed[k] = archive_pack_member(files[k].data, method); });
    uint64_t tables_size = tables.size();
    for (const directory_plan& directory : plan) {
        // Each member table adds a 16-byte header and, per member, one length byte, the name and
        // 16 entry bytes. Members "A.TXT" and "B" give 16 + 22 + 18 = 56 bytes. Data starts after
        // all tables, so offsets count from the archive's start.
        tables_size += 16;
        for (const auto& member : directory.members) tables_size += 1 + member.first.size() + ENTRY_SIZE;
    }
    uint64_t offset = tables_size;
    for (const directory_plan& directory : plan) {
        std::vector<std::string> names;
        std::vector<std::vector<uint8_t>> entries;
        for (const auto& member : directory.members) {
            const archive_member_data& data = packed[member.second];
            // Checked before the offset is written, since an entry stores only 32 bits.
            if (offset + data.bytes.size() > 0xFFFFFFFFu) {
                error = "archive would exceed 4 GB (32-bit offsets)";
                return false;
            }
            std::vector<uint8_t> entry;
            archive_put_be32(entry, data.flags);
            archive_put_be32(entry, uint32_t(offset));
            archive_put_be32(entry, data.size);
            archive_put_be32(entry, data.packed_size);
            names.push_back(member.first);
            entries.push_back(entry);
            offset += data.bytes.size();
        }
        archive_put_table(tables, names, uint32_t(names.size()), ENTRY_SIZE, entries);
    }
    // The data is appended in the same plan order in which offsets were assigned, so each entry's
    // offset points at its member's bytes.
    out = std::move(tables);
    for (const directory_plan& directory : plan)
        for (const auto& member : directory.members)
            out.insert(out.end(), packed[member.second].bytes.begin(), packed[member.second].bytes.end());
    return true;
}
