// instdb: builds, lists, reads, extracts and checks install databases. Packing goes through the
// archive writer; every reading command goes through the file database itself, so that what
// instdb accepts is what the installer can read.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "db/file_db.h"
#include "db/lzss.h"
#include "app/settings_keys.h"
#include "platform/sha256.h"
#include "platform/xxh128.h"
#include "tools/archive_writer.h"
#include "tools/product_build.h"
#include "tools/product_check.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t COPY_BLOCK = 65536;

const char USAGE[] =
    "usage: instdb pack ARCHIVE DIR [--method auto|whole|stored|chunked]\n"
    "       instdb list ARCHIVE\n"
    "       instdb cat ARCHIVE NAME\n"
    "       instdb extract ARCHIVE DIR\n"
    "       instdb verify ARCHIVE|MEDIUM\n"
    "       instdb check DIR\n"
    "       instdb settings-doc [FILE]\n"
    "       instdb build SOURCE MEDIUM [--setup PATH] [--uninstaller PATH]\n"
    "                    [--windows-setup PATH [--windows-uninstaller PATH]] [--link] [--preview]\n";

int fail(const std::string& message) {
    fprintf(stderr, "instdb: %s\n", message.c_str());
    return 1;
}

struct command_line {
    std::string command;
    std::vector<std::string> arguments;
    archive_method method = archive_method::automatic;
};

bool parse_method(const std::string& text, archive_method* method) {
    static const struct {
        const char* name;
        archive_method method;
    } METHODS[] = {{"auto", archive_method::automatic},
                   {"whole", archive_method::whole},
                   {"stored", archive_method::stored},
                   {"chunked", archive_method::chunked}};
    for (const auto& entry : METHODS) {
        if (text == entry.name) {
            *method = entry.method;
            return true;
        }
    }
    return false;
}

// Options may stand anywhere after the command word.
bool parse(int argc, char** argv, command_line* line, std::string* error) {
    if (argc < 2) {
        *error = "no command given";
        return false;
    }
    line->command = argv[1];
    for (int i = 2; i < argc; i++) {
        std::string word = argv[i];
        std::string value;
        if (word == "--method") {
            if (i + 1 >= argc) {
                *error = "--method needs a value (auto, whole, stored or chunked)";
                return false;
            }
            value = argv[++i];
        } else if (word.rfind("--method=", 0) == 0) {
            value = word.substr(9);
        } else if (word.size() > 1 && word[0] == '-' && word[1] == '-') {
            *error = "unknown option " + word;
            return false;
        } else {
            line->arguments.push_back(word);
            continue;
        }
        if (!parse_method(value, &line->method)) {
            *error = "unknown method '" + value + "' (auto, whole, stored or chunked)";
            return false;
        }
    }
    return true;
}

const char* kind_name(uint32_t flags) {
    switch (flags & FDB_KIND_MASK) {
    case 0:
    case FDB_WHOLE_PACKED:
        return "whole";
    case FDB_STORED:
        return "stored";
    case FDB_CHUNKED:
        return "chunked";
    default:
        return "none";
    }
}

bool kind_known(uint32_t flags) { return strcmp(kind_name(flags), "none") != 0; }

struct member {
    std::string name; // full name with backslashes
    archive_entry entry;
};

struct archive {
    fdb_handle handle = FDB_NONE;
    const sorted_dict* directories = nullptr;
    const sorted_dict* files = nullptr;
    std::vector<member> members;
};

// Opens the archive, named by a host path, as the current database and collects its members
// in table order.
bool open_archive(const std::string& path, archive* out, std::string* error) {
    std::error_code code;
    if (fs::is_directory(path, code)) {
        *error = "cannot open archive '" + path + "': it is a folder";
        return false;
    }
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) {
        *error = "cannot open archive '" + path + "': " + strerror(errno);
        return false;
    }
    out->handle = fdb_init_file(file, path.c_str(), nullptr, nullptr);
    if (out->handle == FDB_NONE || fdb_select(out->handle) != 0 ||
        fdb_archive_tables(out->handle, &out->directories, &out->files) != 0) {
        *error = "archive '" + path + "' is damaged: its directory and file tables cannot be read";
        return false;
    }
    for (int32_t d = 0; d < out->directories->count; d++) {
        const sorted_dict& table = out->files[d];
        std::string directory = d == 0 ? "" : std::string(out->directories->entries[d].key) + "\\";
        for (int32_t f = 0; f < table.count; f++)
            out->members.push_back({directory + table.entries[f].key,
                                    *static_cast<const archive_entry*>(table.entries[f].value)});
    }
    return true;
}

// Copies a member through a File stream, into `to` and `text` and through `hash` where given;
// returns the bytes delivered, or -1 when it cannot be opened.
long long copy_member(const std::string& name, FILE* to, sha256_state* hash = nullptr, std::string* text = nullptr) {
    fdb_stream* stream = fdb_fopen(name.c_str(), "rb");
    if (!stream) return -1;
    std::vector<char> block(COPY_BLOCK);
    long long total = 0;
    for (int32_t got; (got = fdb_fread(block.data(), 1, int32_t(block.size()), stream)) > 0;) {
        if (to && fwrite(block.data(), 1, size_t(got), to) != size_t(got)) break;
        if (hash) sha256_add(hash, block.data(), size_t(got));
        if (text) text->append(block.data(), size_t(got));
        total += got;
    }
    fdb_fclose(stream);
    return total;
}

std::string lower_case(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

std::string hex_of(sha256_state* state) {
    unsigned char digest[SHA256_DIGEST_BYTES];
    sha256_finish(state, digest);
    char hex[SHA256_HEX_SIZE];
    sha256_hex(digest, hex);
    return hex;
}

// One line of a checksum member: "<hash in hex>  <size>  <name>".
struct checksum_record {
    std::string hex;
    unsigned long long size;
    std::string name;
};

// Reads a checksum member whose hashes have `digits` hexadecimal digits; false with the first
// line that is not a record in `why`.
bool parse_checksums(const std::string& text, std::vector<checksum_record>* records, std::string* why,
                     size_t digits = 2 * SHA256_DIGEST_BYTES) {
    size_t start = 0;
    for (int number = 1; start < text.size(); number++) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        checksum_record record;
        const size_t size_at = digits + 2;
        size_t size_end = line.find("  ", size_at);
        bool hex = line.size() > size_at && line.find_first_not_of("0123456789abcdef") == digits;
        if (hex && line.compare(digits, 2, "  ") == 0 && size_end != std::string::npos && size_end > size_at &&
            line.find_first_not_of("0123456789", size_at) == size_end && size_end + 2 < line.size()) {
            record.hex = line.substr(0, digits);
            record.size = strtoull(line.c_str() + size_at, nullptr, 10);
            record.name = line.substr(size_end + 2);
            records->push_back(record);
            continue;
        }
        *why = "line " + std::to_string(number) + " is not \"<hash>  <size>  <name>\"";
        return false;
    }
    return true;
}

// Reads the checksum member `name` of the open archive. False when it is absent (`why` empty)
// or cannot be read (`why` says why).
bool read_checksums(const char* name, std::vector<checksum_record>* records, std::string* why,
                    size_t digits = 2 * SHA256_DIGEST_BYTES) {
    archive_entry entry;
    why->clear();
    // Without the hash the lists are not read: the members are still read to their sizes.
    if (!sha256_available() || fdb_file_info(name, &entry) != 0) return false;
    std::string text;
    if (copy_member(name, nullptr, nullptr, &text) != entry.size) {
        *why = "cannot be read in full";
        return false;
    }
    return parse_checksums(text, records, why, digits);
}

// Reads a member in full by its name, as the installer would, copying it to `to` when given.
// Returns why that failed, or an empty text.
std::string member_problem(const member& m, FILE* to) {
    if (!kind_known(m.entry.flags)) {
        char text[64];
        snprintf(text, sizeof text, "storage kind 0x%02X cannot be opened", m.entry.flags & FDB_KIND_MASK);
        return text;
    }
    archive_entry found;
    if (fdb_find_entry((".\\" + m.name).c_str(), &found) != 0 || found.offset != m.entry.offset)
        return "cannot be found by name (its tables are out of order)";
    long long got = copy_member(m.name, to);
    if (got < 0) return "data damaged or outside the archive (cannot be opened)";
    if (got != m.entry.size)
        return "truncated: " + std::to_string(got) + " of " + std::to_string(m.entry.size) + " bytes readable";
    return "";
}

// Packed data that says more than the member holds is not caught by reading it (the reader
// stops at the member's size), so the runs are decoded here with one byte of room to spare.
std::string overlong_runs(FILE* file, const member& m) {
    uint32_t kind = m.entry.flags & FDB_KIND_MASK;
    if ((kind != 0 && kind != FDB_WHOLE_PACKED && kind != FDB_CHUNKED) ||
        fseek(file, long(m.entry.offset), SEEK_SET) != 0)
        return "";
    if (kind != FDB_CHUNKED) {
        std::vector<uint8_t> out(size_t(m.entry.size) + 1);
        if (lzss_decode(file, out.data(), out.size(), m.entry.packed_size) > m.entry.size)
            return "packed data decodes to more than the member's size";
        return "";
    }
    std::vector<uint8_t> out(FDB_CHUNK_SIZE + 1);
    for (uint32_t done = 0, index = 0; done < m.entry.size; index++) {
        uint32_t expected = std::min<uint32_t>(FDB_CHUNK_SIZE, m.entry.size - done);
        uint8_t header[2];
        if (fread(header, 1, 2, file) != 2) return "";
        uint32_t word = uint32_t(header[0]) << 8 | header[1];
        size_t produced = word & 0x8000 ? (word & 0x7FFF) : lzss_decode(file, out.data(), out.size(), word);
        if (word & 0x8000 && fseek(file, long(word & 0x7FFF), SEEK_CUR) != 0) return "";
        if (produced > expected)
            return "chunk " + std::to_string(index) + " holds " + std::to_string(produced) +
                   " bytes, more than the " + std::to_string(expected) + " it should";
        done += expected;
    }
    return "";
}

// Entries 1 onward must rise strictly in key order, and the root's key must sort first.
void check_order(const sorted_dict& table, const std::string& what, std::vector<std::string>* problems) {
    for (int32_t i = 1; i < table.count; i++) {
        if (dict_compare(table.entries[i - 1].key, table.entries[i].key) >= 0) {
            problems->push_back(what + " out of order at '" + table.entries[i].key + "'");
            return;
        }
    }
}

int run_pack(const command_line& line) {
    if (line.arguments.size() != 2) return fail("pack needs ARCHIVE and DIR\n" + std::string(USAGE));
    const fs::path archive_path = line.arguments[0], root = line.arguments[1];
    std::error_code code;
    if (!fs::is_directory(root, code)) return fail("'" + root.string() + "' is not a directory");
    std::vector<archive_file> files;
    std::vector<std::string> directories;
    fs::recursive_directory_iterator walk(root, code), end;
    if (code) return fail("cannot read '" + root.string() + "': " + code.message());
    for (; walk != end; walk.increment(code)) {
        if (code) return fail("cannot read below '" + root.string() + "': " + code.message());
        const fs::path& path = walk->path();
        std::string name = path.lexically_relative(root).generic_string();
        if (name.find('\\') != std::string::npos)
            return fail("'" + path.string() + "' has a backslash in its name, which the archive uses as separator");
        for (char& c : name)
            if (c == '/') c = '\\';
        if (walk->is_directory(code)) {
            directories.push_back(name);
        } else if (walk->is_regular_file(code)) {
            if (fs::exists(archive_path) && fs::equivalent(path, archive_path, code)) continue;
            std::ifstream in(path, std::ios::binary);
            std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (!in.good() && !in.eof()) return fail("cannot read '" + path.string() + "'");
            files.push_back({name, std::move(data)});
        }
    }
    std::vector<uint8_t> image;
    std::string error;
    if (!archive_build(files, directories, line.method, image, error)) return fail(error);
    std::ofstream out(archive_path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    out.close();
    if (!out) return fail("cannot write '" + archive_path.string() + "'");
    printf("packed %zu files into %s (%zu bytes)\n", files.size(), archive_path.string().c_str(),
           image.size());
    return 0;
}

int run_list(const archive& a) {
    for (const member& m : a.members) printf("%s %u %s\n", m.name.c_str(), m.entry.size, kind_name(m.entry.flags));
    return 0;
}

int run_cat(const std::string& path, std::string name) {
    archive_entry entry;
    if (fdb_file_info(name.c_str(), &entry) != 0) {
        // Forward slashes are taken as separators too, as a convenience on hosts that use them.
        std::string slashed = name;
        for (char& c : slashed)
            if (c == '/') c = '\\';
        if (slashed == name || fdb_file_info(slashed.c_str(), &entry) != 0)
            return fail("no member '" + name + "' in " + path);
        name = slashed;
    }
    if (!kind_known(entry.flags)) return fail("member '" + name + "' has a storage kind that cannot be opened");
    long long got = copy_member(name, stdout);
    if (fflush(stdout) != 0) return fail("cannot write to standard output");
    if (got < 0) return fail("member '" + name + "' cannot be read: its data is damaged or outside the archive");
    if (got != entry.size)
        return fail("member '" + name + "' is truncated: " + std::to_string(got) + " of " +
                    std::to_string(entry.size) + " bytes readable");
    return 0;
}

const char OUTSIDE[] = "would lie outside the target folder";

// Refuses names that would land outside the target folder of extract (verify refuses them too).
bool safe_name(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos) return false;
    size_t start = 0;
    for (;;) {
        size_t cut = name.find('\\', start);
        std::string part = name.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (cut == std::string::npos) return true;
        start = cut + 1;
    }
}

fs::path host_path(const fs::path& root, std::string name) {
    for (char& c : name)
        if (c == '\\') c = '/';
    return root / name;
}

int run_extract(const archive& a, const fs::path& root) {
    std::error_code code;
    fs::create_directories(root, code);
    if (code) return fail("cannot create '" + root.string() + "': " + code.message());
    int status = 0;
    for (int32_t d = 1; d < a.directories->count; d++) {
        std::string key = a.directories->entries[d].key;
        if (!safe_name(key)) {
            status = fail("directory '" + key + "' " + OUTSIDE + "; skipped");
            continue;
        }
        fs::create_directories(host_path(root, key), code);
    }
    for (const member& m : a.members) {
        if (!safe_name(m.name)) {
            status = fail("member '" + m.name + "' " + OUTSIDE + "; skipped");
            continue;
        }
        fs::path target = host_path(root, m.name);
        fs::create_directories(target.parent_path(), code);
        FILE* out = fopen(target.string().c_str(), "wb");
        if (!out) {
            status = fail("cannot create '" + target.string() + "': " + strerror(errno));
            continue;
        }
        std::string problem = member_problem(m, out);
        if (fclose(out) != 0 && problem.empty()) problem = "cannot be written in full";
        if (!problem.empty()) status = fail("member '" + m.name + "': " + problem);
    }
    return status;
}

// The product files of a medium against the database's list: each missing, resized or changed
// file is a problem that names it.
void check_product_files(const fs::path& medium, std::vector<std::string>* problems, size_t* checked) {
    std::vector<checksum_record> records;
    std::string why;
    if (!read_checksums(PRODUCT_CHECKSUMS_MEMBER, &records, &why)) {
        if (!why.empty()) problems->push_back(std::string("member '") + PRODUCT_CHECKSUMS_MEMBER + "': " + why);
        else printf("%s: the database records no checksums of the product files\n", medium.string().c_str());
        return;
    }
    // The faster hash the installer's copy compares, where the build recorded it too.
    std::vector<checksum_record> fast_records;
    if (!read_checksums(PRODUCT_FAST_CHECKSUMS_MEMBER, &fast_records, &why, 2 * XXH128_DIGEST_BYTES) &&
        !why.empty())
        problems->push_back(std::string("member '") + PRODUCT_FAST_CHECKSUMS_MEMBER + "': " + why);
    std::map<std::string, const checksum_record*> fast_of;
    for (const checksum_record& record : fast_records) fast_of[lower_case(record.name)] = &record;
    for (const checksum_record& record : records) {
        const std::string shown = "product file '" + record.name + "'";
        if (!safe_name(record.name)) {
            problems->push_back(shown + " " + OUTSIDE);
            continue;
        }
        const fs::path file = host_path(medium, record.name);
        std::error_code code;
        if (!fs::exists(file, code)) {
            problems->push_back(shown + " is missing from the medium");
            continue;
        }
        std::string hex, fast;
        uint64_t size = 0;
        auto found = fast_of.find(lower_case(record.name));
        const checksum_record* fast_record = found == fast_of.end() ? nullptr : found->second;
        if (!product_hash_file(file.string(), &hex, &size, &fast))
            problems->push_back(shown + " cannot be read");
        else if (size != record.size)
            problems->push_back(shown + " is damaged: " + std::to_string(size) + " bytes, the database records " +
                                std::to_string(record.size));
        else if (hex != record.hex)
            problems->push_back(shown + " is damaged: its bytes differ from the database's checksum");
        else if (fast_record && (fast != fast_record->hex || size != fast_record->size))
            problems->push_back(shown + " differs from the database's XXH3-128 checksum (which the installer compares)");
        (*checked)++;
    }
}

// Verifies the archive at `path`; with `medium` given, the product files in that folder too.
int run_verify(const archive& a, const std::string& path, const std::string& medium) {
    std::vector<std::string> problems;
    if (a.directories->count == 0) problems.push_back("the directory table is empty (no root directory)");
    check_order(*a.directories, "directory table", &problems);
    for (int32_t d = 0; d < a.directories->count; d++)
        check_order(a.files[d], std::string("file table of '") + a.directories->entries[d].key + "'", &problems);
    for (int32_t d = 1; d < a.directories->count; d++) {
        std::string key = a.directories->entries[d].key;
        if (!safe_name(key)) problems.push_back("directory '" + key + "' " + OUTSIDE + " of extract");
    }
    // The members' own checksums, where the build recorded them.
    std::vector<checksum_record> sums;
    std::string why;
    if (!read_checksums(PRODUCT_MEMBER_CHECKSUMS, &sums, &why) && !why.empty())
        problems.push_back(std::string("member '") + PRODUCT_MEMBER_CHECKSUMS + "': " + why);
    FILE* file = fopen(path.c_str(), "rb");
    for (const member& m : a.members) {
        std::string problem = safe_name(m.name) ? member_problem(m, nullptr) : OUTSIDE + std::string(" of extract");
        if (problem.empty() && file) problem = overlong_runs(file, m);
        const checksum_record* record = nullptr;
        for (const checksum_record& sum : sums)
            if (lower_case(sum.name) == lower_case(m.name)) record = &sum;
        if (problem.empty() && record) {
            sha256_state state;
            sha256_start(&state);
            copy_member(m.name, nullptr, &state);
            if (hex_of(&state) != record->hex || record->size != m.entry.size)
                problem = "damaged: its bytes differ from the database's checksum";
        }
        if (!problem.empty()) problems.push_back("member '" + m.name + "': " + problem);
    }
    if (file) fclose(file);
    size_t product_files = 0;
    if (!medium.empty()) check_product_files(medium, &problems, &product_files);
    for (const std::string& problem : problems) fail((medium.empty() ? path : medium) + ": " + problem);
    if (!problems.empty()) return 1;
    printf("%s: %zu members in %d directories, all readable", path.c_str(), a.members.size(),
           int(a.directories->count));
    if (!sums.empty()) printf(", their checksums right");
    if (product_files) printf("; %zu product files match their checksums", product_files);
    printf("\n");
    return 0;
}

int check_folder(const std::string& folder);

// "check DIR": every finding on standard output, 1 when any is an error. "settings-doc": the
// settings reference page, on standard output or into FILE.
int run_product_command(const command_line& line) {
    if (line.command == "check") {
        if (line.arguments.size() != 1) {
            fprintf(stderr, "instdb: check takes one folder\n%s", USAGE);
            return 2;
        }
        return check_folder(line.arguments[0]);
    }
    if (line.arguments.size() > 1) {
        fprintf(stderr, "instdb: settings-doc takes at most one file\n%s", USAGE);
        return 2;
    }
    std::string page = settings_reference_page();
    if (line.arguments.empty()) return fputs(page.c_str(), stdout) < 0 ? 1 : 0;
    std::ofstream out(line.arguments[0], std::ios::binary);
    out << page;
    out.close();
    return out ? 0 : fail("cannot write '" + line.arguments[0] + "'");
}

#ifdef _WIN32
const char PROGRAM_SUFFIX[] = ".exe";
#else
const char PROGRAM_SUFFIX[] = "";
#endif

// The folder of the running instdb: the installer programs of its own build are beside it.
const char* g_program = "instdb"; // argv[0]

fs::path own_folder() {
    std::error_code code;
    fs::path self = fs::read_symlink("/proc/self/exe", code);
    if (code) self = fs::absolute(g_program, code);
    return self.parent_path();
}

// One argument of a command line for the system's shell, quoted so that it stays one.
std::string shell_quoted(const std::string& text) {
#ifdef _WIN32
    return "\"" + text + "\"";
#else
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
#endif
}

// The folder the pictures of a medium's screens go into: "<MEDIUM>-preview" beside it.
fs::path preview_folder(const std::string& medium) {
    fs::path folder = fs::absolute(medium).lexically_normal();
    if (folder.filename().empty()) folder = folder.parent_path();
    return folder.string() + "-preview";
}

// Runs the installer of the medium just built with /preview, which draws every screen into
// the preview folder (made afresh, so that no picture of an earlier build stays) without
// installing anything. 0, or 1 after a message.
int preview_medium(const product_build_options& options) {
    fs::path folder = preview_folder(options.medium);
    std::error_code code;
    fs::remove_all(folder, code);
    if (code) return fail("cannot clear '" + folder.string() + "': " + code.message());
    fs::path setup = fs::absolute(options.medium) / ("setup" + fs::path(options.setup).extension().string());
    std::string command = shell_quoted(setup.string()) + " " + shell_quoted("/preview=" + folder.string());
#ifdef _WIN32
    // cmd /c takes the first and the last quote of the line away: one more pair keeps both names.
    command = "\"" + command + "\"";
#endif
    fflush(stdout);
    if (std::system(command.c_str()) != 0)
        return fail("the preview of '" + options.medium + "' failed (see the installer's message above)");
    return 0;
}

// Where the findings of a build go: the check's and the build's own.
FILE* g_findings = stderr;

// Builds the medium of `options` (the installer programs by default from the build that made
// instdb), its findings written to `findings`; false on an error.
bool build_and_report(product_build_options* options, FILE* findings, product_build_result* result) {
    const fs::path here = own_folder();
    if (options->setup.empty()) options->setup = (here / ("setup" + std::string(PROGRAM_SUFFIX))).string();
    if (options->uninstaller.empty())
        options->uninstaller = (here / ("qvuninst" + std::string(PROGRAM_SUFFIX))).string();
    if (!options->windows_setup.empty() && options->windows_uninstaller.empty())
        options->windows_uninstaller = (fs::path(options->windows_setup).parent_path() / "qvuninst.exe").string();
    // Every mistake the installer would meet is reported before the medium exists.
    g_findings = findings;
    options->check = [](const std::string& medium, const check_origins& origins) {
        return product_check(medium, g_findings, &origins);
    };
    bool built = product_build(*options, result);
    for (const product_error& warning : result->warnings)
        fprintf(findings, "%s\n", product_error_text(warning, "warning").c_str());
    for (const product_error& error : result->errors) fprintf(findings, "%s\n", product_error_text(error).c_str());
    return built;
}

// instdb build SOURCE MEDIUM: its own options.
int run_build(int argc, char** argv) {
    product_build_options options;
    bool preview = false;
    std::vector<std::string> positional;
    static const struct {
        const char* name;
        std::string product_build_options::*field;
    } PROGRAMS[] = {{"--setup", &product_build_options::setup},
                    {"--uninstaller", &product_build_options::uninstaller},
                    {"--windows-setup", &product_build_options::windows_setup},
                    {"--windows-uninstaller", &product_build_options::windows_uninstaller}};
    for (int i = 2; i < argc; i++) {
        std::string word = argv[i];
        bool taken = false;
        for (const auto& program : PROGRAMS) {
            if (word != program.name) continue;
            if (i + 1 >= argc) {
                fprintf(stderr, "instdb: %s needs a path\n%s", program.name, USAGE);
                return 2;
            }
            options.*program.field = argv[++i];
            taken = true;
        }
        if (taken) continue;
        if (word == "--link") {
            options.link_files = true;
        } else if (word == "--preview") {
            preview = true;
        } else if (word.rfind("--", 0) == 0) {
            fprintf(stderr, "instdb: unknown option %s\n%s", word.c_str(), USAGE);
            return 2;
        } else {
            positional.push_back(word);
        }
    }
    if (positional.size() != 2) {
        fprintf(stderr, "instdb: build needs SOURCE and MEDIUM\n%s", USAGE);
        return 2;
    }
    options.source = positional[0];
    options.medium = positional[1];
    product_build_result result;
    if (!build_and_report(&options, stderr, &result)) {
        if (result.check_failed) fprintf(stderr, "instdb: error: the check found errors in the medium; nothing was written\n");
        return 1;
    }
    printf("built %s: %zu members in install.dat, %zu product files\n", options.medium.c_str(), result.members,
           result.product_files);
    return preview ? preview_medium(options) : 0;
}

// "check DIR" of a product folder: a folder without install.dat is one for instdb build unless
// it holds the uninstaller (then it is an install database laid out by hand, as "pack" takes
// it). It is checked as the build would make it: built beside itself, its files hard-linked,
// checked, and removed again, so that check and build find the same.
int check_folder(const std::string& folder) {
    std::error_code code;
    const fs::path path(folder);
    if (!fs::is_directory(path, code) || fs::exists(path / "install.dat", code) ||
        fs::exists(path / "qvuninst.exe", code))
        return product_check(folder, stdout);
    product_build_options options;
    options.source = folder;
    fs::path whole = fs::absolute(path, code).lexically_normal();
    if (whole.filename().empty()) whole = whole.parent_path();
    options.medium = (whole.parent_path() / ("." + whole.filename().string() + ".checking")).string();
    options.link_files = true;
    product_build_result result;
    bool built = build_and_report(&options, stdout, &result);
    fs::remove_all(options.medium, code);
    return built ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 0) g_program = argv[0];
    if (argc >= 2 && strcmp(argv[1], "build") == 0) return run_build(argc, argv);
    command_line line;
    std::string error;
    if (!parse(argc, argv, &line, &error)) {
        fprintf(stderr, "instdb: %s\n%s", error.c_str(), USAGE);
        return 2;
    }
    if (line.command == "pack") return run_pack(line);
    if (line.command == "check" || line.command == "settings-doc") return run_product_command(line);
    static const struct {
        const char* name;
        size_t arguments;
    } READERS[] = {{"list", 1}, {"cat", 2}, {"extract", 2}, {"verify", 1}};
    for (const auto& reader : READERS) {
        if (line.command != reader.name) continue;
        if (line.arguments.size() != reader.arguments) {
            fprintf(stderr, "instdb: wrong number of arguments for %s\n%s", reader.name, USAGE);
            return 2;
        }
        // "verify MEDIUM": the medium's database and its product files.
        std::string medium, database = line.arguments[0];
        std::error_code code;
        if (line.command == "verify" && fs::is_directory(database, code)) {
            medium = database;
            database = (fs::path(medium) / "install.dat").string();
        }
        archive a;
        if (!open_archive(database, &a, &error)) return fail(error);
        int status = line.command == "list"      ? run_list(a)
                     : line.command == "cat"     ? run_cat(line.arguments[0], line.arguments[1])
                     : line.command == "extract" ? run_extract(a, line.arguments[1])
                                                 : run_verify(a, database, medium);
        fdb_close_all();
        return status;
    }
    fprintf(stderr, "instdb: unknown command '%s'\n%s", line.command.c_str(), USAGE);
    return 2;
}
