// Writes the fuzzer's seed corpus: TUIO 1.1 bundles as a tracker sends them, encoded
// with our own encoder, plus a few messages that reach the decoder's other branches.
//   make_osc_corpus DIR
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "osc/OSCBundle.h"
#include "osc/OSCMessage.h"

namespace {

using mesarion::osc::Bytes;
using mesarion::osc::OSCBundle;
using mesarion::osc::OSCMessage;

constexpr const char* kObj = "/tuio/2Dobj";
constexpr const char* kCur = "/tuio/2Dcur";

std::shared_ptr<OSCMessage> command(const char* profile, const char* name) {
  return std::make_shared<OSCMessage>(profile, std::string(name));
}

// One profile's frame: alive with every id, a set per id, fseq.
void appendFrame(OSCBundle& bundle, const char* profile, std::int32_t firstId, std::int32_t count, std::int32_t frame,
                 float shift) {
  auto alive = command(profile, "alive");
  for (std::int32_t i = 0; i < count; ++i) {
    alive->Append(firstId + i);
  }
  bundle.Append(alive);
  for (std::int32_t i = 0; i < count; ++i) {
    auto set = command(profile, "set");
    set->Append(firstId + i);
    const float x = 0.1F + 0.08F * static_cast<float>(i) + shift;
    if (std::string_view(profile) == kObj) {
      set->Append(i + 1);  // the marker's symbol
      for (const float value : {x, 0.5F, 0.3F * static_cast<float>(i), 0.1F, 0.0F, 0.05F, 0.2F, 0.0F}) {
        set->Append(value);
      }
    } else {
      for (const float value : {x, 0.5F, 0.0F, 0.1F, -0.2F}) {
        set->Append(value);
      }
    }
    bundle.Append(set);
  }
  auto fseq = command(profile, "fseq");
  fseq->Append(frame);
  bundle.Append(fseq);
}

Bytes frames(const char* profile, std::int32_t count, const std::vector<std::int32_t>& frameNumbers) {
  OSCBundle bundle;
  float shift = 0.0F;
  for (const std::int32_t frame : frameNumbers) {
    appendFrame(bundle, profile, 100, count, frame, shift);
    shift += 0.01F;
  }
  return bundle.BinaryData();
}

bool write(const std::string& dir, const std::string& name, const Bytes& data) {
  std::ofstream out(dir + "/" + name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_osc_corpus DIR\n";
    return 2;
  }
  const std::string dir = argv[1];
  bool ok = true;
  ok &= write(dir, "obj-1-marker.osc", frames(kObj, 1, {1}));
  ok &= write(dir, "obj-9-markers.osc", frames(kObj, 9, {7}));
  ok &= write(dir, "obj-moving-then-late.osc", frames(kObj, 3, {500, 501, 450, 0}));
  ok &= write(dir, "cur-3-cursors.osc", frames(kCur, 3, {1, 2}));

  // Cursors that leave and come back, so that freed ids are given out again.
  OSCBundle cursorIds;
  appendFrame(cursorIds, kCur, 1, 4, 1, 0.0F);
  appendFrame(cursorIds, kCur, 2, 2, 2, 0.0F);
  appendFrame(cursorIds, kCur, 3, 3, 3, 0.3F);
  ok &= write(dir, "cur-ids-reused.osc", cursorIds.BinaryData());

  // Both profiles in one datagram, the cursor frame in a nested bundle.
  OSCBundle both;
  appendFrame(both, kObj, 1, 2, 10, 0.0F);
  auto nested = std::make_shared<OSCBundle>(42);
  appendFrame(*nested, kCur, 1, 1, 10, 0.0F);
  both.Append(nested);
  ok &= write(dir, "obj-and-nested-cur.osc", both.BinaryData());

  // Every tag the decoder keeps, and a symbol.
  OSCMessage kinds("/kinds");
  kinds.Append(std::int32_t{-2});
  kinds.Append(std::int64_t{1});
  kinds.Append(0.5F);
  kinds.Append(0.25);
  kinds.Append(std::string("text"));
  Bytes kindBytes = kinds.BinaryData();
  const std::string tags = ",ihfds";
  for (std::size_t i = 0; i + tags.size() <= kindBytes.size(); ++i) {
    if (std::string(kindBytes.begin() + static_cast<std::ptrdiff_t>(i),
                    kindBytes.begin() + static_cast<std::ptrdiff_t>(i + tags.size())) == tags) {
      kindBytes[i + 5] = 'S';
      break;
    }
  }
  ok &= write(dir, "msg-all-kinds.osc", kindBytes);
  auto unknown = Bytes{'/', 'u', 0, 0, ',', 'T', 'i', 'N', 0, 0, 0, 0, 0, 0, 0, 5};
  ok &= write(dir, "msg-unknown-tags.osc", unknown);
  // Every kind the decoder steps over, between ints, then a tag it does not know.
  auto stepped =
      Bytes{'/', 's', 0, 0, ',', 'i', 'b', 't', 'c', 'r', 'm', 'T', 'F', 'N', 'I', '[', 'i', ']', 'Q', 'i', 0, 0, 0, 0};
  for (const Bytes& argument : {Bytes{0, 0, 0, 1}, Bytes{0, 0, 0, 3, 9, 9, 9, 0}, Bytes(8, 0x80), Bytes{0, 0, 0, 'c'},
                                Bytes{255, 0, 0, 255}, Bytes{0, 0x90, 60, 100}, Bytes{0, 0, 0, 2}, Bytes{0, 0, 0, 3}}) {
    stepped.insert(stepped.end(), argument.begin(), argument.end());
  }
  ok &= write(dir, "msg-stepped-kinds.osc", stepped);
  // Bundles nested as deep as the decoder allows, a message innermost.
  std::shared_ptr<mesarion::osc::OSCPacket> deepest = std::make_shared<OSCMessage>(kObj, std::int32_t{1});
  for (int level = 0; level < OSCBundle::kMaxNesting; ++level) {
    auto around = std::make_shared<OSCBundle>();
    around->Append(deepest);
    deepest = around;
  }
  ok &= write(dir, "bundle-deepest.osc", deepest->BinaryData());

  auto single = command(kObj, "fseq");
  single->Append(std::int32_t{3});
  ok &= write(dir, "msg-fseq.osc", single->BinaryData());
  if (!ok) {
    std::cerr << "make_osc_corpus: could not write to " << dir << "\n";
    return 1;
  }
  return 0;
}
