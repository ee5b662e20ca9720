#!/usr/bin/python3
"""The image-text model (CLIP) in plain torch: safetensors reading and writing, and both
encoders written from the published architecture with torch's own operations. Used to make
the tiny test model's reference embeddings (make-tiny-clip.py) and as the torch side of the
speed comparison (`clip_torch.py bench`, run by bench/bench_clip.cpp).

Needs Debian's python3-torch; run it with /usr/bin/python3."""

import json
import math
import struct
import sys
import time

import torch
import torch.nn.functional as F

DTYPES = {"F32": torch.float32, "F16": torch.float16}
NAMES = {torch.float32: "F32", torch.float16: "F16"}


def read_safetensors(path):
    """Every tensor of a safetensors file, as float32."""
    with open(path, "rb") as f:
        (length,) = struct.unpack("<Q", f.read(8))
        header = json.loads(f.read(length))
        data = f.read()
    out = {}
    for name, info in header.items():
        if name == "__metadata__":
            continue
        begin, end = info["data_offsets"]
        t = torch.frombuffer(bytearray(data[begin:end]), dtype=DTYPES[info["dtype"]])
        out[name] = t.reshape(info["shape"]).float()
    return out


def write_safetensors(path, tensors):
    """Writes {name: tensor} (float32 or float16) as a safetensors file."""
    header, blobs, offset = {}, [], 0
    for name, t in tensors.items():
        blob = t.contiguous().numpy().tobytes()
        header[name] = {"dtype": NAMES[t.dtype], "shape": list(t.shape),
                        "data_offsets": [offset, offset + len(blob)]}
        blobs.append(blob)
        offset += len(blob)
    text = json.dumps(header, separators=(",", ":")).encode()
    text += b" " * (-len(text) % 8)
    with open(path, "wb") as f:
        f.write(struct.pack("<Q", len(text)))
        f.write(text)
        for blob in blobs:
            f.write(blob)


class Clip:
    def __init__(self, weights, config):
        self.w = weights
        self.text_cfg = config["text_config"]
        self.vision_cfg = config["vision_config"]

    def _block(self, x, prefix, heads, mask, eps):
        w = self.w
        n, d = x.shape
        hd = d // heads
        h = F.layer_norm(x, (d,), w[prefix + ".layer_norm1.weight"], w[prefix + ".layer_norm1.bias"], eps)
        att = prefix + ".self_attn."
        q = F.linear(h, w[att + "q_proj.weight"], w[att + "q_proj.bias"]) * (hd ** -0.5)
        k = F.linear(h, w[att + "k_proj.weight"], w[att + "k_proj.bias"])
        v = F.linear(h, w[att + "v_proj.weight"], w[att + "v_proj.bias"])
        q, k, v = (t.reshape(n, heads, hd).transpose(0, 1) for t in (q, k, v))
        scores = q @ k.transpose(1, 2)
        if mask is not None:
            scores = scores + mask
        out = (scores.softmax(-1) @ v).transpose(0, 1).reshape(n, d)
        x = x + F.linear(out, w[att + "out_proj.weight"], w[att + "out_proj.bias"])
        h = F.layer_norm(x, (d,), w[prefix + ".layer_norm2.weight"], w[prefix + ".layer_norm2.bias"], eps)
        h = F.linear(h, w[prefix + ".mlp.fc1.weight"], w[prefix + ".mlp.fc1.bias"])
        h = h * torch.sigmoid(1.702 * h)
        return x + F.linear(h, w[prefix + ".mlp.fc2.weight"], w[prefix + ".mlp.fc2.bias"])

    def text(self, ids):
        """The unit embedding of a framed id list; every slot is run, as CLIP does."""
        w, c = self.w, self.text_cfg
        eps = c.get("layer_norm_eps", 1e-5)
        ids = torch.tensor(ids, dtype=torch.long)
        n = ids.shape[0]
        x = w["text_model.embeddings.token_embedding.weight"][ids] + \
            w["text_model.embeddings.position_embedding.weight"][:n]
        mask = torch.full((n, n), float("-inf")).triu(1)
        for i in range(c["num_hidden_layers"]):
            x = self._block(x, f"text_model.encoder.layers.{i}", c["num_attention_heads"], mask, eps)
        x = F.layer_norm(x, (x.shape[1],), w["text_model.final_layer_norm.weight"],
                         w["text_model.final_layer_norm.bias"], eps)
        pooled = x[int(ids.argmax())]
        e = w["text_projection.weight"] @ pooled
        return e / e.norm()

    def image(self, pixels):
        """The unit embedding of a normalised [3, side, side] picture."""
        w, c = self.w, self.vision_cfg
        eps = c.get("layer_norm_eps", 1e-5)
        patches = F.conv2d(pixels[None], w["vision_model.embeddings.patch_embedding.weight"],
                           stride=c["patch_size"])
        x = patches.flatten(2)[0].transpose(0, 1)
        x = torch.cat([w["vision_model.embeddings.class_embedding"][None], x])
        x = x + w["vision_model.embeddings.position_embedding.weight"]
        d = x.shape[1]
        x = F.layer_norm(x, (d,), w["vision_model.pre_layrnorm.weight"], w["vision_model.pre_layrnorm.bias"], eps)
        for i in range(c["num_hidden_layers"]):
            x = self._block(x, f"vision_model.encoder.layers.{i}", c["num_attention_heads"], None, eps)
        pooled = F.layer_norm(x[0], (d,), w["vision_model.post_layernorm.weight"],
                              w["vision_model.post_layernorm.bias"], eps)
        e = w["visual_projection.weight"] @ pooled
        return e / e.norm()


def frame(ids, context=77):
    """Start id, the ids (at most context - 2), end id, zeros."""
    ids = [49406] + list(ids)[: context - 2] + [49407]
    return ids + [0] * (context - len(ids))


def bench(folder, threads, runs):
    """Prints the median milliseconds of one image and one 10-token text embedding. `threads`
    is torch's own (intra-op) thread count; the BLAS library's threads and the OpenMP wait
    policy come from the environment the caller sets (OPENBLAS_NUM_THREADS, OMP_WAIT_POLICY)."""
    torch.set_num_threads(threads)
    torch.set_num_interop_threads(1)
    with open(f"{folder}/config.json") as f:
        config = json.load(f)
    model = Clip(read_safetensors(f"{folder}/model.safetensors"), config)
    side = config["vision_config"]["image_size"]
    pixels = torch.randn(3, side, side)
    # 8 words: 10 ids with the start and end ids. Only the slots up to the end id are run, as
    # our encoder runs them: under the causal mask the later slots cannot change the pooled one.
    ids = frame(range(1000, 1008))[:10]
    results = {}
    with torch.no_grad():
        for name, run in (("image", lambda: model.image(pixels)), ("text", lambda: model.text(ids))):
            run()
            times = []
            for _ in range(runs):
                start = time.perf_counter()
                run()
                times.append((time.perf_counter() - start) * 1000)
            results[name] = sorted(times)[len(times) // 2]
    for name, ms in results.items():
        print(f"{name}_ms: {ms:.3f}")


if __name__ == "__main__":
    if len(sys.argv) == 5 and sys.argv[1] == "bench":
        bench(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
    else:
        sys.exit("usage: clip_torch.py bench <model folder> <threads> <runs>")
