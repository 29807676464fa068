// The loader and the writer on a panel-sized and a large picture, each on its own.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <variant>

#include "bmp/bmp_loader.h"
#include "planes/c_source_writer.h"
#include "planes/plane_layout.h"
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
    auto result = bmp2epd::load_bmp(path.c_str(), bmp2epd::planes_fit_c_arrays);
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

void BM_WriteCSource(benchmark::State& state) {
  const auto& path =
      picture_file(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const auto result = bmp2epd::load_bmp(path.c_str(), bmp2epd::planes_fit_c_arrays);
  const auto& picture = std::get<bmp2epd::Rgb24Picture>(result);
  const bmp2epd::FilePtr sink(std::fopen("/dev/null", "w"));
  for (auto _ : state) {
    benchmark::DoNotOptimize(bmp2epd::write_c_source(sink.get(), "picture.bmp", picture));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));  // pixels
}

BENCHMARK(BM_LoadBmp)->Args({800, 480})->Args({4000, 3000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteCSource)->Args({800, 480})->Args({4000, 3000})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
