#pragma once
// A raw deflate decoder for the small entries of a package (a few KiB each),
// where building the Huffman tables of every block costs more than decoding
// the block: the tables here are small and built in one pass over the code
// lengths.
//
// It is strict and never the last word: it answers only for a stream it
// decoded whole and without any doubt — every block up to the final one,
// every code complete (the one exception being an offset code with no
// codeword or a single one-bit codeword, whose unassigned codewords decline
// when met), every symbol and distance valid, every bit read inside the
// input, and the output within `out`. For anything else it declines, and the
// caller runs its general decoder, which then decides the outcome.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace velmora::opc {

// Inflates the raw deflate stream at the start of `in` into `out` (bytes
// after the final block are ignored). Returns the number of bytes written,
// or nothing when it declines; `out` may then hold anything.
std::optional<std::size_t> small_inflate(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);

}  // namespace velmora::opc
