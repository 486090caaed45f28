// LZSS encoder: a hash-chain match finder over the run (with the last spaces of the initial
// ring in front of it), then a greedy or an optimal choice of items, then the packed bytes.
// The optimal parse finds the matches of a long run on two threads; each position's match
// depends only on the 4096 bytes before it, so the result does not depend on the split.
#include "tools/lzss_encode.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <thread>

namespace {

constexpr int RING = 4096;
constexpr int MAX_MATCH = 18;
constexpr int MIN_MATCH = 3;
constexpr int FIRST_WRITE = RING - MAX_MATCH; // ring position of the run's first byte
// The spaces kept in front of the data: the last 18 of the space-filled ring positions, enough
// for any match into that area (it holds nothing but spaces).
constexpr int LEAD = MAX_MATCH;
// Zero bytes behind the text, so that matches can be compared eight bytes at a time.
constexpr size_t TAIL = 24;
constexpr int HASH3_BITS = 15;
constexpr int HASH4_BITS = 16;
constexpr uint32_t LITERAL_BITS = 9;
constexpr uint32_t REFERENCE_BITS = 17;
// Runs at least this long have their matches found on two threads.
constexpr size_t SPLIT_SIZE = 1 << 16;

struct match {
    uint8_t length; // 0 when there is none of at least MIN_MATCH bytes
    uint16_t position; // ring position of its source
};

// The match of every position of a run, as two arrays (three bytes a position, not four).
struct match_table {
    explicit match_table(size_t size) : lengths(new uint8_t[size]), positions(new uint16_t[size]) {}
    void set(size_t i, match m) {
        lengths[i] = m.length;
        positions[i] = m.position;
    }
    std::unique_ptr<uint8_t[]> lengths;
    std::unique_ptr<uint16_t[]> positions;
};

// The run with its lead of spaces in front and zero bytes behind; `size` counts lead and data.
// The large buffers of the encoder are left uninitialised until written: in a run of many
// megabytes, clearing them first costs as much as a good part of the search.
struct lead_text {
    std::unique_ptr<uint8_t[]> bytes;
    size_t size;
};

lead_text make_text(const uint8_t* data, size_t size) {
    lead_text text = {std::unique_ptr<uint8_t[]>(new uint8_t[LEAD + size + TAIL]), LEAD + size};
    memset(text.bytes.get(), ' ', LEAD);
    if (size) memcpy(text.bytes.get() + LEAD, data, size);
    memset(text.bytes.get() + LEAD + size, 0, TAIL);
    return text;
}

inline uint64_t load8(const uint8_t* at) {
    uint64_t word;
    memcpy(&word, at, sizeof word);
    return word;
}

// The index of the first byte in which two loaded words differ (`differ` is their XOR, not 0).
inline int first_difference(uint64_t differ) {
    return (std::endian::native == std::endian::little ? std::countr_zero(differ) : std::countl_zero(differ)) / 8;
}

// Bytes that `a` and `b` have in common from their start, at most `limit` (at most 24).
inline size_t common_length(const uint8_t* a, const uint8_t* b, size_t limit) {
    for (size_t n = 0; n < limit; n += 8) {
        uint64_t differ = load8(a + n) ^ load8(b + n);
        if (differ) return std::min(n + size_t(first_difference(differ)), limit);
    }
    return limit;
}

// Finds, for a text position, the longest earlier match no more than RING bytes back (the most
// recent of the longest). Two chains link earlier positions: one by the hash of their first
// three bytes, one by the hash of their first four. Matches of four bytes or more are looked
// for along the second, all the way back, which skips the many positions that share only three
// bytes; only when there is none is the first chain needed, for the most recent match of three.
//
// Positions are inserted before they are searched. The links of the last 2 × RING positions
// are kept, so a position's chains stay intact while up to RING later positions are inserted.
class match_finder {
public:
    explicit match_finder(const lead_text& text)
        : text_(text.bytes.get()), size_(text.size), head3_(size_t(1) << HASH3_BITS, -1),
          head4_(size_t(1) << HASH4_BITS, -1), previous3_(LINKS, -1), previous4_(LINKS, -1) {}

    void insert(size_t at) {
        if (at + MIN_MATCH > size_) return;
        size_t link = at & (LINKS - 1);
        uint32_t h = hash3(at);
        previous3_[link] = head3_[h];
        head3_[h] = int32_t(at);
        if (at + 4 > size_) return; // the second chain keys on four bytes
        h = hash4(at);
        previous4_[link] = head4_[h];
        head4_[h] = int32_t(at);
    }

    // One search, advanced a candidate at a time along the second chain so that two searches
    // can run interleaved (the loads of one then overlap those of the other).
    struct search {
        const uint8_t* here;
        uint64_t here_word;
        size_t limit;
        int32_t lowest; // the oldest position in reach: RING back, or the text's start
        int32_t candidate;
        size_t best_length;
        int32_t best;
    };

    // Call after inserting `at` and at most RING later positions.
    search start(size_t at) const {
        size_t link = at & (LINKS - 1);
        search s = {text_ + at, 0, std::min<size_t>(MAX_MATCH, size_ - at), at > RING ? int32_t(at - RING) : 0, -1,
                    MIN_MATCH - 1, -1};
        if (s.limit > MIN_MATCH) {
            s.here_word = load8(s.here);
            s.candidate = previous4_[link];
        }
        return s;
    }

    // Looks at the next candidate along the second chain; false once that part is over.
    bool step(search& s) const {
        int32_t candidate = s.candidate;
        if (candidate < s.lowest) return false;
        s.candidate = previous4_[size_t(candidate) & (LINKS - 1)];
        const uint8_t* there = text_ + candidate;
        // Most candidates differ within their first eight bytes: one comparison settles them.
        uint64_t differ = load8(there) ^ s.here_word;
        size_t length = differ ? size_t(first_difference(differ)) : 8 + common_length(there + 8, s.here + 8, 16);
        length = std::min(length, s.limit);
        if (length > s.best_length) {
            s.best_length = length;
            s.best = candidate;
            if (length == s.limit) return false;
        }
        return true;
    }

    // Ends a search whose steps are over: without a match of four bytes, the most recent one of
    // three along the first chain (a length-3 match that the second chain met through a
    // collision need not be it).
    match finish(const search& s) const {
        size_t best_length = s.best_length;
        int32_t best = s.best;
        if (best_length <= MIN_MATCH && s.limit >= MIN_MATCH) {
            best_length = MIN_MATCH - 1;
            best = -1;
            const uint8_t* here = s.here;
            for (int32_t candidate = previous3_[size_t(here - text_) & (LINKS - 1)]; candidate >= s.lowest;
                 candidate = previous3_[size_t(candidate) & (LINKS - 1)]) {
                const uint8_t* there = text_ + candidate;
                if (there[0] == here[0] && there[1] == here[1] && there[2] == here[2]) {
                    best_length = MIN_MATCH;
                    best = candidate;
                    break;
                }
            }
        }
        if (best < 0) return {0, 0};
        return {uint8_t(best_length), uint16_t((FIRST_WRITE - LEAD + size_t(best)) & (RING - 1))};
    }

    match find(size_t at) const {
        search s = start(at);
        while (step(s)) {
        }
        return finish(s);
    }

private:
    static constexpr size_t LINKS = 2 * RING;

    uint32_t hash3(size_t at) const {
        uint32_t key = uint32_t(text_[at]) | uint32_t(text_[at + 1]) << 8 | uint32_t(text_[at + 2]) << 16;
        return (key * 2654435761u) >> (32 - HASH3_BITS);
    }
    uint32_t hash4(size_t at) const {
        uint32_t key = uint32_t(text_[at]) | uint32_t(text_[at + 1]) << 8 | uint32_t(text_[at + 2]) << 16 |
                       uint32_t(text_[at + 3]) << 24;
        return (key * 2654435761u) >> (32 - HASH4_BITS);
    }

    const uint8_t* text_;
    size_t size_;
    std::vector<int32_t> head3_;
    std::vector<int32_t> head4_;
    std::vector<int32_t> previous3_;
    std::vector<int32_t> previous4_;
};

// The matches of data bytes [from, to) (indices into the data, not the text), two positions at
// a time. The chains are started RING positions earlier, which is all the history a match may
// reach.
void find_matches(const lead_text& text, size_t from, size_t to, match_table* out) {
    match_finder finder(text);
    for (size_t at = from + LEAD > RING ? from + LEAD - RING : 0; at < from + LEAD; at++) finder.insert(at);
    size_t i = from;
    for (; i + 1 < to; i += 2) {
        finder.insert(LEAD + i);
        finder.insert(LEAD + i + 1);
        match_finder::search a = finder.start(LEAD + i), b = finder.start(LEAD + i + 1);
        bool more_a = true, more_b = true;
        while (more_a && more_b) {
            more_a = finder.step(a);
            more_b = finder.step(b);
        }
        while (more_a) more_a = finder.step(a);
        while (more_b) more_b = finder.step(b);
        out->set(i, finder.finish(a));
        out->set(i + 1, finder.finish(b));
    }
    if (i < to) {
        finder.insert(LEAD + i);
        out->set(i, finder.find(LEAD + i));
    }
}

// Writes items into groups of eight behind their flag byte.
class run_writer {
public:
    explicit run_writer(size_t expected = 0) { out_.reserve(expected); }
    void literal(uint8_t byte) {
        start_item(true);
        out_.push_back(byte);
    }
    void reference(match m) {
        start_item(false);
        out_.push_back(uint8_t(m.position));
        out_.push_back(uint8_t((m.position >> 4 & 0xF0) | (m.length - MIN_MATCH)));
    }
    std::vector<uint8_t> take() { return std::move(out_); }

private:
    void start_item(bool is_literal) {
        if (bit_ == 8) {
            flag_at_ = out_.size();
            out_.push_back(0);
            bit_ = 0;
        }
        if (is_literal) out_[flag_at_] |= uint8_t(1 << bit_);
        bit_++;
    }

    std::vector<uint8_t> out_;
    size_t flag_at_ = 0;
    int bit_ = 8;
};

std::vector<uint8_t> encode_greedy(const lead_text& text) {
    match_finder finder(text);
    for (size_t at = 0; at < LEAD; at++) finder.insert(at);
    run_writer writer;
    size_t at = LEAD;
    while (at < text.size) {
        finder.insert(at);
        match m = finder.find(at);
        size_t step = m.length ? m.length : 1;
        if (m.length)
            writer.reference(m);
        else
            writer.literal(text.bytes[at]);
        for (size_t k = 1; k < step; k++) finder.insert(at + k);
        at += step;
    }
    return writer.take();
}

// Every shorter length at the same source is a valid reference too, and all references cost
// the same, so the longest match per position is all the choice a cheapest parse needs. The
// cheapest costs are worked out from the end; only the last MAX_MATCH of them are needed at
// any time, and each position's match length is replaced by the length chosen there.
std::vector<uint8_t> encode_optimal(const lead_text& text) {
    size_t size = text.size - LEAD;
    match_table matches(size);
    if (size >= SPLIT_SIZE) {
        size_t half = size / 2;
        std::thread first(find_matches, std::cref(text), size_t(0), half, &matches);
        find_matches(text, half, size, &matches);
        first.join();
    } else {
        find_matches(text, 0, size, &matches);
    }
    constexpr size_t COSTS = 32; // a power of two above MAX_MATCH
    uint64_t cost[COSTS] = {};
    uint8_t* lengths = matches.lengths.get();
    for (size_t i = size; i-- > 0;) {
        // The cheapest rest after a reference, over its possible lengths (the shortest of equal ones).
        uint64_t after = UINT64_MAX;
        uint8_t chosen = 1;
        for (size_t length = MIN_MATCH; length <= lengths[i]; length++) {
            uint64_t rest = cost[(i + length) & (COSTS - 1)];
            bool cheaper = rest < after;
            after = cheaper ? rest : after;
            chosen = cheaper ? uint8_t(length) : chosen;
        }
        uint64_t literal = cost[(i + 1) & (COSTS - 1)] + LITERAL_BITS;
        bool reference = chosen > 1 && after + REFERENCE_BITS < literal;
        cost[i & (COSTS - 1)] = reference ? after + REFERENCE_BITS : literal;
        lengths[i] = reference ? chosen : 1;
    }
    run_writer writer(size + size / 8 + 1);
    for (size_t i = 0; i < size;) {
        if (lengths[i] == 1) {
            writer.literal(text.bytes[LEAD + i]);
            i++;
        } else {
            writer.reference({lengths[i], matches.positions[i]});
            i += lengths[i];
        }
    }
    return writer.take();
}

} // namespace

std::vector<uint8_t> lzss_encode(const uint8_t* data, size_t size, lzss_parse parse) {
    lead_text text = make_text(data, size);
    return parse == lzss_parse::greedy ? encode_greedy(text) : encode_optimal(text);
}
