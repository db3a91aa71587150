#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <string>

#include "util/TextDecoder.h"

// Decrypted text written out as UTF-8 with LF line ends, piece by piece, byte for byte as the line list
// loads it and the command line printed it whole; a lone UTF-16 surrogate comes out as U+FFFD. The
// decoding comes from a first pass over the pieces (TTextEncodingScan), since a text without a mark shows
// its encoding only at its end.
class TTextWriter final : private TTextSink
{
public:
    TTextWriter(std::ostream& Out, const TTextDecoding& Decoding);
    ~TTextWriter();
    TTextWriter(const TTextWriter&) = delete;
    TTextWriter& operator=(const TTextWriter&) = delete;

    // The pieces in order; false once writing failed.
    bool Add(std::span<const uint8_t> Piece);
    // Ends the last line and flushes; false when any write failed.
    bool Finish();

private:
    void Put(std::string_view Text, bool LineEnds) override;
    void Drain();

    std::ostream& FOut;
    std::string FWaiting; // short stretches gathered into one write
    TTextDecoder FDecoder;
};
