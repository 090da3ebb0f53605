/*
 * Tests the emulated network by decoding the word streams it produces and comparing them with the
 * expected token order, timing, checksums and marks. Most cases build a Scenario, run an
 * EmulatedAdapter on it, and search the words read back; two drive NetworkModel directly, so that
 * they can choose the exact tick up to which words are taken. A stream checker turns word times
 * that restart at each wrap into absolute times and rebuilds packets from their words. It needs
 * the words from the start of the run and in stream order, because its time base is the number of
 * wraps seen so far.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/element_stream.h"
#include "decode/trigger_events.h"
#include "emulator/network_model.h"
#include "emulator/stream_helpers.h"
#include "platform/crc16_arc.h"

namespace vx::emu {
namespace {

using test::CountCode;
using test::ReadWords;
using test::StartRun;
using test::Unpaced;

// Clearing the errors leaves timeline events as the way a test asks for a particular error, so
// exact counts can be expected. Everything else, including the seed and the packet percentages,
// stays as in the default scenario.
Scenario Quiet(std::vector<uint8_t> nodes) {
  Scenario s = DefaultScenario();
  s.nodes = std::move(nodes);
  s.errors = {};
  return s;
}

// The adapter is set to the same rate and time-out as the network. The settings word holds the
// rate index in its low four bits and the time-out index above them: rate 2 with time-out 3 gives
// 0x32.
std::vector<Word> RunAdapter(const Scenario& s, uint16_t mask, std::size_t blocks, AdapterVariant v = AdapterVariant::Usb) {
  EmulatedAdapter a(v, s, Unpaced());
  StartRun(a, v, static_cast<uint16_t>(s.bitRateIndex | (s.timeoutIndex << 4)), mask);
  return ReadWords(a, blocks);
}

TEST(EmulatorCodes, MatchTheEngineTable) {
  static_assert(code::kItt == ELEM_ITT && code::kIttFirstNode == ELEM_ITT_FIRST_NODE);
  static_assert(code::kPacData == ELEM_PAC_DATA && code::kTimeWrap == ELEM_TIME_WRAP);
  // All 256 code values are compared, so the emulator and the engine cannot disagree even on codes
  // that neither of them names.
  for (int c = 0; c < 256; ++c) EXPECT_EQ(IsDataWord(static_cast<uint8_t>(c)), IsDataWordCode(static_cast<uint8_t>(c))) << c;
}

TEST(EmulatorCrc, IsCrc16Arc) {
  const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  // 0xBB3D is the well-known check value of CRC-16/ARC for the digits 1 to 9.
  EXPECT_EQ(Crc16Arc(check), 0xBB3D);
}

// Walks a stream: timed words never go back in time within their wrap
// period, every packet's checksum matches, and collects the token passes.
struct StreamCheck {
  uint64_t wraps = 0;
  std::size_t packets = 0, crcErrors = 0;
  std::vector<std::pair<uint64_t, Word>> timed;  // absolute time, word

  explicit StreamCheck(const std::vector<Word>& words) {
    uint64_t base = 0, last = 0;
    std::vector<uint8_t> wire;
    std::size_t expect = 0;
    bool open = false;
    // The last two bytes in wire are the received checksum, low byte first; the sum is computed
    // over everything before them. Closing the packet here makes later data words be ignored until
    // the next start and header.
    auto finish = [&] {
      const std::size_t n = wire.size();
      const uint16_t got = static_cast<uint16_t>(wire[n - 2] | (wire[n - 1] << 8));
      ++packets;
      if (Crc16Arc(std::span<const uint8_t>(wire.data(), n - 2)) != got) ++crcErrors;
      open = false;
    };
    for (const Word& w : words) {
      if (w.code == code::kTimeWrap) {
        // The wrap is counted before any later word is timed, so a small time after a wrap still
        // lands after a large one before it.
        base += kWrapTicks;
        ++wraps;
        continue;
      }
      // Data words carry payload where other words carry a time, and codes from 0xF0 up are left
      // out as well; taking either as a time would break the ordering check.
      if (!IsDataWord(w.code) && w.code < 0xF0) {
        const uint64_t t = base + w.word;
        EXPECT_GE(t, last) << "word 0x" << std::hex << int(w.code) << " goes back in time";
        last = t;
        timed.push_back({t, w});
      }
      // A new start discards whatever was collected, so a packet that was cut short counts neither
      // as a packet nor as a checksum error.
      if (w.code == code::kPacStart) {
        wire = {0x01, w.data};
        open = false;
      } else if (w.code == code::kPacHeader && wire.size() == 2) {
        // A non-zero c1 gives a short packet of 256 - c1 bytes, and c2 is then already its first
        // data byte; c1 = 0 marks a long packet of 512 - c2 bytes. For c1 = 246 the length is 10
        // and expect is 5 + 0 + 10 + 2 = 17, of which 6 bytes are in wire after the header. For c1
        // = 0 and c2 = 44 it is 5 + 1 + 468 + 2 = 476.
        const uint8_t c1 = w.word & 0xFF, c2 = w.word >> 8;
        wire.insert(wire.end(), {w.data, w.data, c1, c2});
        const std::size_t len = c1 ? 256u - c1 : 512u - c2;
        expect = 5 + (c1 ? 0 : 1) + len + 2;
        open = true;
      } else if (w.code == code::kPacData && open) {
        // Each data word brings three bytes, but the packet may end inside one. With 11 bytes to
        // go, the fourth word supplies only two, and its last byte must not enter the checksum.
        for (uint8_t b : {w.data, uint8_t(w.word & 0xFF), uint8_t(w.word >> 8)})
          if (wire.size() < expect) wire.push_back(b);
        if (wire.size() == expect) finish();
      }
    }
  }
  std::vector<uint8_t> IttDids(uint8_t c = code::kItt) const {
    std::vector<uint8_t> d;
    for (auto& [t, w] : timed)
      if (w.code == c) d.push_back(w.data);
    return d;
  }
};

TEST(EmulatorStream, IsValidWithWrapsChecksumsAndAscendingTokenOrder) {
  Scenario s = Quiet({5, 9, 17, 200, 33});
  s.longPercent = 20;
  const auto words = RunAdapter(s, 0x1F, 400);
  StreamCheck c(words);
  EXPECT_GT(c.wraps, 10u);
  EXPECT_GT(c.packets, 100u);
  EXPECT_EQ(c.crcErrors, 0u);
  // The nodes were given unsorted; the token must still go round in ascending order and return
  // from 200 to 5.
  const std::vector<uint8_t> ring = {5, 9, 17, 33, 200};
  const auto itt = c.IttDids();
  ASSERT_GT(itt.size(), 100u);
  for (std::size_t i = 1; i < itt.size(); ++i) {
    auto it = std::find(ring.begin(), ring.end(), itt[i - 1]);
    ASSERT_NE(it, ring.end());
    const uint8_t next = (it + 1 == ring.end()) ? ring.front() : *(it + 1);
    EXPECT_EQ(itt[i], next) << "at token pass " << i;
  }
  // A first-node mark at every token pass to the lowest node, at its time.
  for (std::size_t i = 0; i + 1 < c.timed.size(); ++i) {
    const Word& w = c.timed[i].second;
    if (w.code == code::kItt && w.data == 5) {
      EXPECT_EQ(c.timed[i + 1].second.code, code::kIttFirstNode);
      EXPECT_EQ(c.timed[i + 1].second.data, 5);
      EXPECT_EQ(c.timed[i + 1].first, c.timed[i].first);
    }
  }
  // The loop above shows that passes to node 5 are marked; equal counts also rule out marks
  // anywhere else.
  EXPECT_EQ(c.IttDids(code::kIttFirstNode).size(), std::count(itt.begin(), itt.end(), 5));
}

TEST(EmulatorStream, WrapsEveryWrapPeriodOfLineTime) {
  NetworkModel m(Quiet({1, 2, 3}), CaptureSettings{true, true, true, false, 2, 0});
  std::vector<Word> out(1 << 16);
  std::size_t wraps = 0;
  // The extra 123 ticks end the run inside a period, so exactly 50 wraps are due.
  const uint64_t until = 50 * kWrapTicks + 123;
  for (;;) {
    const std::size_t n = m.Take(until, out);
    wraps += CountCode(std::vector<Word>(out.begin(), out.begin() + n), code::kTimeWrap);
    // A full buffer may mean that more words are waiting before the same end time, so Take is
    // repeated until it returns fewer than fit.
    if (n < out.size()) break;
  }
  EXPECT_EQ(m.Covered(), until);
  EXPECT_EQ(wraps, 50u);
}

TEST(EmulatorStream, IsRepeatableWithItsSeed) {
  Scenario s = DefaultScenario();
  const auto a = RunAdapter(s, 0x1F, 100);
  const auto b = RunAdapter(s, 0x1F, 100);
  // This has to stop the test on a mismatch: the three-iterator std::equal below would read past
  // the end of the shorter b.
  ASSERT_EQ(a.size(), b.size());
  EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), [](const Word& x, const Word& y) {
    return x.code == y.code && x.data == y.data && x.word == y.word;
  }));
  s.seed += 1;
  const auto c = RunAdapter(s, 0x1F, 100);
  EXPECT_FALSE(std::equal(a.begin(), a.end(), c.begin(), c.end(), [](const Word& x, const Word& y) {
    return x.code == y.code && x.data == y.data && x.word == y.word;
  }));
}

TEST(EmulatorStream, HonoursTheEventMask) {
  // Going by the cases, bit 0 of the mask switches token passes, bit 1 first-node marks and bit 2
  // packet data, while packet headers appear even with 0x18.
  struct Case {
    uint16_t mask;
    bool itt, first, data;
  } cases[] = {{0x18, false, false, false}, {0x19, true, false, false}, {0x1A, false, true, false},
               {0x1C, false, false, true},  {0x1F, true, true, true}};
  for (const Case& k : cases) {
    const auto w = RunAdapter(Quiet({3, 7, 12}), k.mask, 100);
    EXPECT_EQ(CountCode(w, code::kItt) > 0, k.itt) << k.mask;
    EXPECT_EQ(CountCode(w, code::kIttFirstNode) > 0, k.first) << k.mask;
    EXPECT_EQ(CountCode(w, code::kPacData) > 0, k.data) << k.mask;
    EXPECT_GT(CountCode(w, code::kPacHeader), 0u) << k.mask;
  }
}

TEST(EmulatorStream, NodeLeavingTimesOutAndGoesOutJoiningReconfigures) {
  Scenario s = Quiet({10, 20, 30, 40});
  // Token passes only: the ring's timing does not depend on the random
  // traffic, so 30 leaves at a time when it does not hold the token.
  s.packetPercent = 0;
  s.timeline.push_back({21, EventKind::Leave, 30});
  s.timeline.push_back({60, EventKind::Join, 30});
  EmulatedAdapter a(AdapterVariant::Usb, s, Unpaced());
  StartRun(a, AdapterVariant::Usb, 2, 0x1F);
  std::vector<Word> w;
  StreamCheck* c = nullptr;
  for (int i = 0; i < 400; ++i) {
    auto more = ReadWords(a, 10);
    w.insert(w.end(), more.begin(), more.end());
    if (CountCode(w, code::kTimeWrap) * kWrapTicks > 200 * 20'000) break;
  }
  StreamCheck check(w);
  c = &check;
  // Every node is reported in once at the start; 30 goes out and comes back.
  std::vector<std::pair<uint8_t, uint8_t>> nodeWords;  // code, node
  for (auto& [t, x] : c->timed)
    if (x.code == code::kNodeIntoNet || x.code == code::kNodeOutOfNet) nodeWords.push_back({x.code, x.data});
  const std::vector<std::pair<uint8_t, uint8_t>> expected = {
      {code::kNodeIntoNet, 10}, {code::kNodeIntoNet, 20}, {code::kNodeIntoNet, 30},
      {code::kNodeIntoNet, 40}, {code::kNodeOutOfNet, 30}, {code::kNodeIntoNet, 30}};
  EXPECT_EQ(nodeWords, expected);
  // The out word follows the time-out of the token pass to 30; afterwards
  // 20 passes to 40 until the reconfiguration.
  auto idx = [&](uint8_t code, uint8_t node, std::size_t from = 0) {
    for (std::size_t i = from; i < c->timed.size(); ++i)
      if (c->timed[i].second.code == code && c->timed[i].second.data == node) return i;
    return c->timed.size();
  };
  const std::size_t out = idx(code::kNodeOutOfNet, 30);
  const std::size_t timeout = idx(code::kIttTimeout, 30);
  ASSERT_LT(out, c->timed.size());
  EXPECT_LT(timeout, out);
  EXPECT_EQ(c->timed[timeout - 1].second.code, code::kItt);
  EXPECT_EQ(c->timed[timeout - 1].second.data, 30);
  // 20 looks for its next ID: 31 to 39 do not answer, 40 does.
  for (uint8_t id = 31; id <= 40; ++id) {
    // Each unanswered ID takes two timed words, the pass and its time-out. ID 31 is therefore at
    // out + 1 and ID 40 at out + 19.
    const std::size_t i = out + 1 + 2 * (id - 31);
    EXPECT_EQ(c->timed[i].second.code, code::kItt);
    EXPECT_EQ(c->timed[i].second.data, id);
    if (id < 40) {
      EXPECT_EQ(c->timed[i + 1].second.code, code::kIttTimeout);
    }
  }
  const std::size_t recon = idx(code::kRecon, 0, out);
  ASSERT_LT(recon, c->timed.size());
  // Searching from the out word and from the reconfiguration must find the same pass, which proves
  // there is none between them.
  EXPECT_EQ(idx(code::kItt, 30, out), idx(code::kItt, 30, recon)) << "30 is passed the token only after the reconfiguration";
  // After the reconfiguration the highest node searches upwards: time-outs
  // for absent IDs, then the ring is complete again.
  EXPECT_EQ(c->timed[recon + 1].second.code, code::kItt);
  EXPECT_EQ(c->timed[recon + 1].second.data, 41);
  EXPECT_LT(idx(code::kNodeIntoNet, 30, recon), c->timed.size());
}

TEST(EmulatorStream, PassesToAbsentIdsFollowEachOtherInTheClassOfTheTimeoutSetting) {
  // After a reconfiguration the highest node passes the token to one absent
  // ID after another; the decoder takes the time from one pass to the next
  // as the network's time-out class. Every bit rate, every setting.
  const uint64_t at25[4] = {1806, 6288, 12264, 24216};  // ticks at 2.5 Mbit/s
  for (int rate = 0; rate <= 9; ++rate) {
    for (int timeout = 0; timeout <= 3; ++timeout) {
      SCOPED_TRACE("bit rate " + std::to_string(rate) + ", time-out " + std::to_string(timeout));
      Scenario s = Quiet({3, 7});
      s.bitRateIndex = rate;
      s.timeoutIndex = timeout;
      s.packetPercent = 0;
      // Reconfiguring at time 0 makes the search from node 7 the first thing in the stream, so the
      // passes collected start at ID 8.
      s.timeline.push_back({0, EventKind::Recon, 0});
      NetworkModel m(s, CaptureSettings{true, false, true, false, rate, timeout});
      std::vector<Word> out(4096);
      std::vector<std::pair<uint64_t, uint8_t>> passes;  // time, DID
      uint64_t base = 0;
      // The end time moves on by one wrap period per turn, and base is kept across the calls. The
      // limit of 4000 periods ends the loop if passes fail to appear.
      for (uint64_t until = kWrapTicks; passes.size() < 6 && until < 4000 * kWrapTicks; until += kWrapTicks) {
        const std::size_t n = m.Take(until, out);
        for (std::size_t i = 0; i < n; ++i) {
          if (out[i].code == code::kTimeWrap) base += kWrapTicks;
          if (out[i].code == code::kItt) passes.push_back({base + out[i].word, out[i].data});
        }
      }
      ASSERT_GE(passes.size(), 6u);
      // Six passes give five intervals; the sixth only closes the last one.
      passes.resize(6);
      for (std::size_t i = 0; i + 1 < passes.size(); ++i) {
        ASSERT_EQ(passes[i].second, 8 + i) << "the search goes up from the highest node";
        const uint64_t interval = passes[i + 1].first - passes[i].first;
        EXPECT_EQ(ClassifyTimeByBitRate(static_cast<uint32_t>(interval), static_cast<uint32_t>(rate)),
                  static_cast<uint32_t>(timeout)) << interval << " ticks";
        if (rate == 2) {
          EXPECT_EQ(interval, at25[timeout]);
        }
      }
    }
  }
}

TEST(EmulatorStream, ForcedErrorsCarryTheirMarkers) {
  Scenario s = Quiet({4, 8});
  s.packetPercent = 100;
  s.broadcastPercent = 0;
  s.nakPercent = 0;
  s.timeline = {{5, EventKind::CrcError}, {6, EventKind::AlertBurst}, {7, EventKind::IttDidError},
                {8, EventKind::Unknown}, {9, EventKind::DataLost}};
  const auto w = RunAdapter(s, 0x1F, 200);
  StreamCheck c(w);
  EXPECT_EQ(c.crcErrors, 1u);
  EXPECT_EQ(CountCode(w, code::kPacTimeout), 1u);
  EXPECT_EQ(CountCode(w, code::kDataLost), 1u);
  EXPECT_EQ(CountCode(w, code::kUnknownStart), 1u);
  EXPECT_EQ(CountCode(w, code::kUnknownTimeout), 1u);
  // Alert burst and DID-error marks carry the time of the frame they mark.
  for (uint8_t mark : {code::kAlertBurst, code::kIttDidError}) {
    bool seen = false;
    for (std::size_t i = 0; i + 1 < c.timed.size(); ++i) {
      if (c.timed[i].second.code != mark) continue;
      seen = true;
      std::size_t j = i + 1;
      while (j < c.timed.size() && (c.timed[j].second.code == code::kIttDidError)) ++j;
      EXPECT_EQ(c.timed[j].second.code, code::kItt);
      EXPECT_EQ(c.timed[j].first, c.timed[i].first);
    }
    EXPECT_TRUE(seen) << int(mark);
  }
}

TEST(EmulatorStream, WrongSetBitRateShowsWhatTheAdapterDetects) {
  Scenario s = Quiet({1, 2});
  EmulatedAdapter a(AdapterVariant::Usb, s, Unpaced());
  StartRun(a, AdapterVariant::Usb, 0x00, 0x1F);  // 10 Mbit/s on a 2.5 Mbit/s network
  const auto w = ReadWords(a, 20);
  EXPECT_EQ(CountCode(w, code::kItt), 0u);
  EXPECT_GT(CountCode(w, code::kUnknownStart), 0u);
  // A time-wrap word first (the host synchronises on it), then the report.
  ASSERT_GT(w.size(), 2u);
  EXPECT_EQ(w[0].code, code::kTimeWrap);
  EXPECT_EQ(w[1].code, code::kBitRate);
  EXPECT_EQ(w[1].word, 2);
  std::vector<uint8_t> out;
  // Asking the adapter directly must give the same index as the report in the stream, here as two
  // bytes with the low one first.
  test::Call(a, vx::kFnGetBitRate, {}, 2, &out);
  EXPECT_EQ(read_u16le(out.data()), 2);
}

}  // namespace
}  // namespace vx::emu
