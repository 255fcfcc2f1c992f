// bench_crypt.cpp - throughput of the decryption primitives on the sizes
// encrypted PDFs give them: AES-128/256-CBC and RC4 over a 1 MiB stream,
// MD5 of a short key input (once per string and stream), and the R6
// password hash (twice per AES-256 file opened).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "crypt/crypt.h"
#include "crypt/std_handler.h"

namespace {

constexpr size_t kStream = 1 << 20;

void BM_AesCbcDecrypt(benchmark::State &state)
{
    const size_t keylen = static_cast<size_t>(state.range(0));
    uint8_t key[32] = {1, 2, 3}, iv[16] = {4, 5, 6};
    cr_aes a;
    cr_aes_init(&a, key, keylen);
    std::vector<uint8_t> buf(kStream, 0x5A);
    for (auto _ : state) {
        cr_aes_cbc_decrypt(&a, iv, buf.data(), buf.data(), buf.size());
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kStream));
}
BENCHMARK(BM_AesCbcDecrypt)->Arg(16)->Arg(32);

void BM_Rc4(benchmark::State &state)
{
    const uint8_t key[16] = {7, 8, 9};
    std::vector<uint8_t> buf(kStream, 0x5A);
    for (auto _ : state) {
        cr_rc4 r;
        cr_rc4_init(&r, key, sizeof key);
        cr_rc4_apply(&r, buf.data(), buf.size());
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kStream));
}
BENCHMARK(BM_Rc4);

void BM_ObjectKey(benchmark::State &state)
{
    const uint8_t key[16] = {1};
    uint8_t out[32];
    uint32_t num = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cr_object_key(key, 16, CR_AESV2, num++, 0, out));
    }
}
BENCHMARK(BM_ObjectKey);

void BM_R6Hash(benchmark::State &state)
{
    const uint8_t salt[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t out[32];
    for (auto _ : state) {
        cr_r6_hash(nullptr, 0, salt, nullptr, 0, out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_R6Hash)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
