#!/usr/bin/python3
"""Makes the tiny image-text model the tests run: CLIP's architecture at small widths (32 wide,
2 layers, 2 heads, 64-pixel pictures in 16-pixel patches) with the full 49408-id vocabulary,
random weights in safetensors form (the token table in float16, the rest float32), its
config.json, a small tokenizer vocabulary and merge list (the byte symbols, a few words, the
start and end ids 49406 and 49407), and reference embeddings from the plain-torch model of
clip_torch.py.

    /usr/bin/python3 scripts/make-tiny-clip.py [output folder]

The default output is tests/library/fixtures/tiny-clip. The weights are seeded, so a rerun
writes the same files."""

import json
import os
import sys

import torch

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from clip_torch import Clip, frame, write_safetensors  # noqa: E402

WIDTH, LAYERS, HEADS, MLP = 32, 2, 2, 128
VOCAB, CONTEXT = 49408, 77
IMAGE, PATCH = 64, 16
PROJECTION = 32

CONFIG = {
    "projection_dim": PROJECTION,
    "text_config": {
        "hidden_size": WIDTH, "num_hidden_layers": LAYERS, "num_attention_heads": HEADS,
        "intermediate_size": MLP, "vocab_size": VOCAB, "max_position_embeddings": CONTEXT,
        "hidden_act": "quick_gelu", "layer_norm_eps": 1e-5, "projection_dim": PROJECTION,
    },
    "vision_config": {
        "hidden_size": WIDTH, "num_hidden_layers": LAYERS, "num_attention_heads": HEADS,
        "intermediate_size": MLP, "image_size": IMAGE, "patch_size": PATCH,
        "hidden_act": "quick_gelu", "layer_norm_eps": 1e-5, "projection_dim": PROJECTION,
    },
}


def weights(gen):
    def rand(*shape, scale):
        return torch.randn(*shape, generator=gen) * scale

    w = {}

    def norm(name, d):
        w[name + ".weight"] = 1 + rand(d, scale=0.1)
        w[name + ".bias"] = rand(d, scale=0.1)

    def linear(name, out, inp, bias=True):
        w[name + ".weight"] = rand(out, inp, scale=inp ** -0.5)
        if bias:
            w[name + ".bias"] = rand(out, scale=0.1)

    def tower(prefix):
        for i in range(LAYERS):
            layer = f"{prefix}.encoder.layers.{i}"
            for p in ("q_proj", "k_proj", "v_proj", "out_proj"):
                linear(f"{layer}.self_attn.{p}", WIDTH, WIDTH)
            norm(f"{layer}.layer_norm1", WIDTH)
            norm(f"{layer}.layer_norm2", WIDTH)
            linear(f"{layer}.mlp.fc1", MLP, WIDTH)
            linear(f"{layer}.mlp.fc2", WIDTH, MLP)

    # Stored as float16: the reference is computed from the rounded values.
    w["text_model.embeddings.token_embedding.weight"] = rand(VOCAB, WIDTH, scale=1.0).half()
    w["text_model.embeddings.position_embedding.weight"] = rand(CONTEXT, WIDTH, scale=0.5)
    tower("text_model")
    norm("text_model.final_layer_norm", WIDTH)
    linear("text_projection", PROJECTION, WIDTH, bias=False)

    w["vision_model.embeddings.class_embedding"] = rand(WIDTH, scale=1.0)
    w["vision_model.embeddings.patch_embedding.weight"] = rand(WIDTH, 3, PATCH, PATCH, scale=(3 * PATCH * PATCH) ** -0.5)
    w["vision_model.embeddings.position_embedding.weight"] = rand((IMAGE // PATCH) ** 2 + 1, WIDTH, scale=0.5)
    norm("vision_model.pre_layrnorm", WIDTH)
    tower("vision_model")
    norm("vision_model.post_layernorm", WIDTH)
    linear("visual_projection", PROJECTION, WIDTH, bias=False)
    return w


def byte_symbols():
    """The printable character of each byte value, as byte-level BPE tokenizers map them."""
    keep = list(range(0x21, 0x7F)) + list(range(0xA1, 0xAD)) + list(range(0xAE, 0x100))
    extra = [b for b in range(256) if b not in keep]
    table = {b: chr(b) for b in keep}
    table.update({b: chr(256 + i) for i, b in enumerate(extra)})
    return [table[b] for b in range(256)]


WORDS = ["a", "photo", "of", "cat", "dog"]


def write_tokenizer(out):
    """Byte symbols (with and without "</w>"), merges that build a few whole words, and the
    start and end tokens at CLIP's ids."""
    symbols = byte_symbols()
    vocab = {s: i for i, s in enumerate(symbols)}
    vocab.update({s + "</w>": 256 + i for i, s in enumerate(symbols)})
    merges = []
    for word in WORDS:
        left = word[0]
        for i, ch in enumerate(word[1:], 1):
            right = ch + "</w>" if i == len(word) - 1 else ch
            merges.append(f"{left} {right}")
            left = left + right
            vocab.setdefault(left, len(vocab))
    vocab["<|startoftext|>"] = 49406
    vocab["<|endoftext|>"] = 49407
    os.makedirs(os.path.join(out, "clip_tokenizer"), exist_ok=True)
    with open(os.path.join(out, "clip_tokenizer", "vocab.json"), "w") as f:
        json.dump(vocab, f, ensure_ascii=False)
    with open(os.path.join(out, "clip_tokenizer", "merges.txt"), "w") as f:
        f.write("#version: 0.2\n" + "\n".join(merges) + "\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "tests", "library", "fixtures", "tiny-clip")
    os.makedirs(out, exist_ok=True)
    gen = torch.Generator().manual_seed(20261214)
    w = weights(gen)
    write_safetensors(os.path.join(out, "model.safetensors"), w)
    write_tokenizer(out)
    with open(os.path.join(out, "config.json"), "w") as f:
        json.dump(CONFIG, f, indent=2)
        f.write("\n")

    model = Clip({k: v.float() for k, v in w.items()}, CONFIG)
    texts = [
        frame([]),                                   # the empty query
        frame([320, 1125, 539, 320, 2368]),          # a short query
        frame(range(40000, 40200)),                  # cut to 75 ids: the end id in the last slot
        frame([49405, 7, 49000, 3, 12345]),          # ids near both ends of the vocabulary
    ]
    pictures = {
        "noise": torch.randn(3, IMAGE, IMAGE, generator=gen),
        "gradient": torch.stack([
            torch.linspace(-1.8, 2.1, IMAGE)[None].expand(IMAGE, IMAGE),
            torch.linspace(-1.7, 2.1, IMAGE)[:, None].expand(IMAGE, IMAGE),
            torch.full((IMAGE, IMAGE), 0.25),
        ]),
    }
    with torch.no_grad():
        reference = {
            "text": [{"ids": ids, "embedding": model.text(ids).tolist()} for ids in texts],
            "image": [{"pixels": name, "embedding": model.image(p).tolist()} for name, p in pictures.items()],
        }
    write_safetensors(os.path.join(out, "pictures.safetensors"), {k: v.contiguous() for k, v in pictures.items()})
    with open(os.path.join(out, "reference.json"), "w") as f:
        json.dump(reference, f)
        f.write("\n")


if __name__ == "__main__":
    main()
