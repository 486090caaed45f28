// The decoder's ring for the encoder tests: spaces below 4078, unwritten above, then the run.
#include "tests/tools/ring_model.h"

ring_model::ring_model() {
    for (unsigned p = 0; p < 4096; p++) {
        bytes_[p] = ' ';
        valid_[p] = p < 4078;
    }
}

int ring_model::match_length(unsigned position, const std::vector<uint8_t>& data, size_t at) const {
    int length = 0;
    while (length < 18 && at + size_t(length) < data.size()) {
        unsigned source = (position + unsigned(length)) & 4095;
        unsigned ahead = (source - write_) & 4095;
        uint8_t value;
        if (ahead < unsigned(length))
            value = data[at + ahead]; // written earlier by this same reference
        else if (valid_[source])
            value = bytes_[source];
        else
            break;
        if (value != data[at + size_t(length)]) break;
        length++;
    }
    return length;
}

void ring_model::put(uint8_t byte) {
    bytes_[write_] = byte;
    valid_[write_] = true;
    write_ = (write_ + 1) & 4095;
}
