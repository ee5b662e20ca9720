// The image-text model's config.json: any text either is refused or gives dimensions whose
// required tensors can be checked against an empty header.
#include "library/clip/dims.h"
#include "library/clip/safetensors.h"
#include "tests/fuzz/fuzz_target.h"

VL_FUZZ_TARGET(clip_config) {
  auto dims = clip_dims::read(fuzz::text_of(data, size));
  if (!dims.ok()) return 0;
  const clip_dims::Dims& d = dims.value();
  if (d.text.hidden_size % d.text.num_attention_heads != 0 ||
      d.vision.hidden_size % d.vision.num_attention_heads != 0 ||
      d.vision.image_size % d.vision.patch_size != 0)
    __builtin_trap();
  (void)d.vision.positions();
  // The full list is as long as the config asks (16 tensors a layer); the check is bounded.
  constexpr uint32_t kListedLayers = 64;
  if (d.text.num_hidden_layers + d.vision.num_hidden_layers <= kListedLayers)
    (void)clip_dims::required_tensors(d);
  if (clip_dims::check_tensors(clip_safetensors::Header{}, d).ok()) __builtin_trap();
  return 0;
}
