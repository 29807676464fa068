// The loader and the whole conversion on a panel-sized and a large picture, the conversion on
// each instruction set that the processor has, side by side.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <variant>

#include "bmp/bmp_loader.h"
#include "core/conversion.h"
#include "support/bmp_builder.h"
#include "support/test_files.h"

namespace {

// One picture file per size, made once for the whole run.
const std::filesystem::path& picture_file(int width, int height) {
  static const test::ScratchDir dir;
  static std::map<std::pair<int, int>, std::filesystem::path> made;
  auto& path = made[{width, height}];
  if (path.empty()) {
    path = dir / (std::to_string(width) + "x" + std::to_string(height) + ".bmp");
    test::write_file(path, test::make_bmp(test::asymmetric_picture(width, height)));
  }
  return path;
}

void BM_LoadBmp(benchmark::State& state) {
  const auto& path =
      picture_file(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    auto result = bmp2epd::load_bmp(path.c_str());
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

void BM_Convert(benchmark::State& state) {
  const auto set = static_cast<bmp2epd::InstructionSet>(state.range(2));
  if (!bmp2epd::runs_here(set)) {
    state.SkipWithError("this processor lacks the instruction set");
    return;
  }
  const auto& path =
      picture_file(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const auto result = bmp2epd::load_bmp(path.c_str());
  const auto& picture = std::get<bmp2epd::Rgb24Picture>(*result);
  const bmp2epd::FilePtr sink(std::fopen("/dev/null", "w"));
  for (auto _ : state) {
    benchmark::DoNotOptimize(bmp2epd::convert_picture(picture, "picture.bmp", sink.get(), set));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));  // pixels
}

constexpr int portable = static_cast<int>(bmp2epd::InstructionSet::portable);
constexpr int avx2 = static_cast<int>(bmp2epd::InstructionSet::avx2);

BENCHMARK(BM_LoadBmp)->Args({800, 480})->Args({4000, 3000})->Unit(benchmark::kMillisecond);
// The third argument is the instruction set: 0 portable, 1 SSSE3, 2 AVX2.
BENCHMARK(BM_Convert)
    ->ArgsProduct({{800}, {480}, benchmark::CreateDenseRange(portable, avx2, 1)})
    ->ArgsProduct({{4000}, {3000}, benchmark::CreateDenseRange(portable, avx2, 1)})
    ->ArgNames({"width", "height", "set"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
