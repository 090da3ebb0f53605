/*
 * Tests the pieces by which processes of one user find, check and start each other: private
 * folders, packet sockets, lock files, program starts and the registry text file. Folder verdicts
 * and peer checks are decided from made-up values, so no second user is needed, while the tests
 * that create files do so in a temporary folder of their own. Two tests set an XDG variable for
 * the whole process and unset it once the path has been compared.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_lock.h"
#include "platform/private_folder.h"
#include "platform/process_spawn.h"
#include "platform/registry_file.h"
#include "platform/seqpacket.h"
#include "support/temp_folder.h"

using namespace vx;

TEST(PrivateFolder, JudgesLinksOwnersAndModes) {
  struct Case { mode_t mode; uid_t owner; FolderVerdict expected; };
  const uid_t me = 1000;
  // The mode has to be exactly 0700: even the sticky bit in 01700 is refused. The link has another
  // mode too, yet its verdict is IsLink, so the kind of entry is judged before the mode.
  const Case cases[] = {
      {S_IFDIR | 0700, me, FolderVerdict::Ok},
      {S_IFDIR | 0755, me, FolderVerdict::WrongMode},
      {S_IFDIR | 0770, me, FolderVerdict::WrongMode},
      {S_IFDIR | 01700, me, FolderVerdict::WrongMode},
      {S_IFDIR | 0700, 1001, FolderVerdict::WrongOwner},
      {S_IFLNK | 0777, me, FolderVerdict::IsLink},
      {S_IFREG | 0700, me, FolderVerdict::NotAFolder},
  };
  for (const Case& c : cases) {
    struct stat st {};
    st.st_mode = c.mode;
    st.st_uid = c.owner;
    EXPECT_EQ(JudgePrivateFolder(st, me), c.expected) << std::oct << c.mode;
  }
}

TEST(PrivateFolder, CreatedClosedAndLinksRefused) {
  const test::TempFolder temp;
  const std::string dir = temp.Path().string();
  EXPECT_EQ(EnsurePrivateFolder(dir + "/velmorantix"), FolderVerdict::Ok);
  ASSERT_EQ(::chmod((dir + "/velmorantix").c_str(), 0755), 0);
  // The check only reports: the folder made with the right mode is now open to others, and it is
  // not set back.
  EXPECT_EQ(CheckPrivateFolder(dir + "/velmorantix"), FolderVerdict::WrongMode);
  ASSERT_EQ(::symlink(dir.c_str(), (dir + "/link").c_str()), 0);
  // The link leads to a real folder, so a check that followed links would judge that folder
  // instead.
  EXPECT_EQ(EnsurePrivateFolder(dir + "/link"), FolderVerdict::IsLink);
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  EXPECT_EQ(PrivateSocketFolder(), dir + "/velmorantix");
  unsetenv("XDG_RUNTIME_DIR");
  // Without the variable the folder lies in the shared /tmp, where the uid in its name keeps users
  // apart.
  EXPECT_EQ(PrivateSocketFolder(), "/tmp/velmorantix-" + std::to_string(getuid()));
}

TEST(SeqPacket, PeerCheckNeedsOurUidAndTheMainPid) {
  // A last argument of 0 accepts any process of the uid, while 42 accepts that pid alone. A
  // matching pid does not make up for another uid, not even for uid 0.
  EXPECT_TRUE(PeerAllowed(PeerCred{42, 1000, 1000}, 1000, 0));
  EXPECT_TRUE(PeerAllowed(PeerCred{42, 1000, 1000}, 1000, 42));
  EXPECT_FALSE(PeerAllowed(PeerCred{43, 1000, 1000}, 1000, 42));
  EXPECT_FALSE(PeerAllowed(PeerCred{42, 1001, 1000}, 1000, 0));
  EXPECT_FALSE(PeerAllowed(PeerCred{42, 0, 0}, 1000, 42));
}

TEST(SeqPacket, MessagesKeepBoundariesAndOversizeIsSeen) {
  const test::TempFolder temp;
  const std::string dir = temp.Path().string();
  const std::string path = dir + "/s";
  UniqueFd listener = ListenSeqPacket(path, 1);
  ASSERT_TRUE(listener);
  // The kernel queues the connection on the listener, so one thread can connect first and accept
  // afterwards.
  UniqueFd client = ConnectSeqPacket(path);
  ASSERT_TRUE(client);
  UniqueFd server = AcceptPending(listener.get());
  ASSERT_TRUE(server);
  PeerCred cred;
  ASSERT_TRUE(GetPeerCred(server.get(), cred));
  EXPECT_EQ(cred.uid, getuid());
  // Both ends live in this process, so the peer is the test itself.
  EXPECT_EQ(cred.pid, getpid());

  const uint8_t a[3] = {1, 2, 3};
  const uint8_t b[100] = {9};
  ASSERT_EQ(SendPacket(client.get(), a).bytes, 3u);
  ASSERT_EQ(SendPacket(client.get(), b).bytes, 100u);
  // Room for the 3-byte message but not for the 100-byte one.
  uint8_t buf[64];
  IoResult r = ReceivePacketWait(server.get(), buf, 1000);
  EXPECT_EQ(r.bytes, 3u);
  EXPECT_FALSE(r.truncated);
  r = ReceivePacketWait(server.get(), buf, 1000);
  EXPECT_TRUE(r.truncated);  // consumed whole, never read past the buffer
  // The 36 bytes that did not fit are dropped with their message. If they were kept, this call
  // would return them instead of finding nothing.
  r = ReceivePacket(server.get(), buf);
  EXPECT_TRUE(r.wouldBlock);
  client.reset();
  r = ReceivePacketWait(server.get(), buf, 1000);
  EXPECT_TRUE(r.eof);
  // A file that is not a socket is never replaced.
  std::ofstream(dir + "/plain") << "x";
  int err = 0;
  EXPECT_FALSE(ListenSeqPacket(dir + "/plain", 1, &err));
  EXPECT_EQ(err, EEXIST);
}

TEST(SeqPacket, ASocketSomeoneAnswersOnIsNeverTakenOver) {
  const test::TempFolder temp;
  const std::string path = temp.Path().string() + "/s";
  SocketFileId firstFile;
  UniqueFd first = ListenSeqPacket(path, 4, nullptr, &firstFile);
  ASSERT_TRUE(first);
  int err = 0;
  EXPECT_FALSE(ListenSeqPacket(path, 4, &err));
  EXPECT_EQ(err, EADDRINUSE);
  // Still the first one's: it answers, and only it may remove the file.
  UniqueFd client = ConnectSeqPacket(path);
  ASSERT_TRUE(client);
  // A listener becomes readable when a connection waits on it, which shows that the client reached
  // the first socket.
  EXPECT_EQ(WaitReadable(first.get(), 2000), WaitResult::Ready);
  // Someone else's socket at the name since: the first one's removal (made
  // while it is still open) leaves it alone.
  ASSERT_EQ(::unlink(path.c_str()), 0);
  SocketFileId otherFile;
  UniqueFd other = ListenSeqPacket(path, 4, &err, &otherFile);
  ASSERT_TRUE(other) << err;
  // The path is the same as at the first listen, but the file there is another one, so the
  // remembered identity decides and not the name.
  EXPECT_FALSE(RemoveOwnSocketFile(path, firstFile));
  EXPECT_TRUE(ConnectSeqPacket(path));
  EXPECT_TRUE(RemoveOwnSocketFile(path, otherFile));
  EXPECT_FALSE(std::filesystem::exists(path));
  // A file whose socket is gone is replaced.
  const std::string stale = temp.Path().string() + "/stale";
  ASSERT_TRUE(ListenSeqPacket(stale, 1));  // closed at once, the file stays
  ASSERT_TRUE(std::filesystem::exists(stale));
  EXPECT_TRUE(ListenSeqPacket(stale, 1, &err)) << err;
}

TEST(FileLock, OneHolderPerFileAlsoInsideOneProcess) {
  const test::TempFolder temp;
  const std::string path = temp.Path().string() + "/x.lock";
  // Starts as true so that the false expected below must have been written by the call.
  bool busy = true;
  UniqueFd first = LockFileAt(path, &busy);
  ASSERT_TRUE(first);
  EXPECT_FALSE(busy);
  // The second attempt comes from the same process. Classic fcntl record locks would grant it,
  // since they do not conflict within one process.
  EXPECT_FALSE(LockFileAt(path, &busy));
  EXPECT_TRUE(busy);
  first.reset();
  EXPECT_TRUE(LockFileAt(path, &busy));
  std::filesystem::create_symlink(path, temp.Path() / "link.lock");
  int err = 0;
  // The lock taken just above was released at the end of its statement, so this refusal is due to
  // the link and busy stays false.
  EXPECT_FALSE(LockFileAt((temp.Path() / "link.lock").string(), &busy, &err));
  EXPECT_FALSE(busy);
  EXPECT_EQ(err, ELOOP);
}

TEST(ProcessSpawn, StartsWithoutShellAndReportsMissingPrograms) {
  const SpawnResult ok = SpawnProgram("/bin/true", {"/L"});
  EXPECT_TRUE(ok.ok());
  const SpawnResult missing = SpawnProgram("/nonexistent/velmorantix-nothing", {"/L"});
  EXPECT_FALSE(missing.ok());
  // The reason for a failed start comes back in the result, so the caller need not wait for an
  // exit status to learn it.
  EXPECT_EQ(missing.error, ENOENT);
  // An ended child stays a zombie until its parent collects it.
  ReapEndedChildren();
}

TEST(RegistryFile, ReadsTypedValuesIgnoringCaseAndSortsSubkeys) {
  RegistryFile reg;
  reg.Parse(
      "; comment\n"
      "[HKCU\\SOFTWARE\\X\\PLUGIN\\zeta]\r\n"
      "FriendlyName=sz:Zeta plug\r\n"
      "RIGHTS=dword:0x0000000F\n"
      "[hkcu\\software\\x\\plugin\\Alpha]\n"
      "RIGHTS=dword:5\n"
      "PATH=sz:/opt/a=b\n"
      "garbage line\n"
      "[HKCU\\SOFTWARE\\X\\PLUGIN\\beta\\deeper]\n");
  // Only "garbage line" counts as skipped. The comment does not, nor does "dword:5", which is kept
  // as an Invalid value.
  EXPECT_EQ(reg.SkippedLines(), 1u);
  // beta has no section of its own; it exists because the header of beta\deeper names it. Names
  // are given as spelled in the file, although Alpha's header writes the parent key in lower case.
  EXPECT_EQ(reg.Subkeys("HKCU\\SOFTWARE\\X\\PLUGIN"), (std::vector<std::string>{"Alpha", "beta", "zeta"}));
  const RegValue* name = reg.Find("hkcu\\SOFTWARE\\x\\plugin\\ZETA", "FRIENDLYNAME");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->type, RegType::String);
  EXPECT_EQ(name->text, "Zeta plug");
  EXPECT_EQ(reg.Find("HKCU\\SOFTWARE\\X\\PLUGIN\\zeta", "rights")->dword, 15u);
  EXPECT_EQ(reg.Find("HKCU\\SOFTWARE\\X\\PLUGIN\\Alpha", "RIGHTS")->type, RegType::Invalid);  // not 0x...
  // The line is split at its first "=", so later ones belong to the text.
  EXPECT_EQ(reg.Find("HKCU\\SOFTWARE\\X\\PLUGIN\\Alpha", "PATH")->text, "/opt/a=b");
  EXPECT_TRUE(reg.KeyExists("HKCU\\SOFTWARE\\X\\PLUGIN\\beta"));
}

TEST(RegistryFile, SavesAtomicallyAndReadsBack) {
  const test::TempFolder temp;
  const std::string dir = temp.Path().string();
  // The velmorantix folder does not exist yet in the fresh temporary folder, so the save has to
  // create it.
  const std::string path = dir + "/velmorantix/registry.ini";
  RegistryFile reg;
  EXPECT_EQ(reg.Load(path), RegistryFile::LoadStatus::Missing);
  ASSERT_TRUE(reg.SetString("HKCU\\A\\k", "PATH", "/x y/ü"));
  reg.SetDword("HKCU\\A\\k", "RIGHTS", 5);
  // Values take one line each, so "lines" would be read back as a line of its own. The refused
  // value leaves no trace in the saved text below.
  EXPECT_FALSE(reg.SetString("HKCU\\A\\k", "BAD", "two\nlines"));
  ASSERT_TRUE(reg.Save(path));
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "[HKCU\\A\\k]\nPATH=sz:/x y/ü\nRIGHTS=dword:0x00000005\n\n");
  RegistryFile back;
  ASSERT_EQ(back.Load(path), RegistryFile::LoadStatus::Ok);
  EXPECT_EQ(back.Serialize(), reg.Serialize());
  // Deleting a key takes its subkeys along and ignores case: hkcu\a removes HKCU\A\k.
  EXPECT_TRUE(back.DeleteKey("hkcu\\a"));
  EXPECT_FALSE(back.KeyExists("HKCU\\A\\k"));
  setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  EXPECT_EQ(RegistryFilePath(), path);
  unsetenv("XDG_CONFIG_HOME");
}

// One CR before the LF belongs to the line end and is dropped on saving; any further CR is part of
// the text and makes the value Invalid. Such a line is saved unchanged: if "abc\r\r\n" lost one
// CR, the next load would see "abc\r\n" and turn an Invalid value into a valid string.
TEST(RegistryFile, ReaderAndWriterAgreeOnCarriageReturns) {
  struct Case {
    std::string line;   // one value line as found in the file
    RegType type;       // as the reader takes it
    std::string saved;  // the line as it is saved
  };
  // The entries with a NUL give their length of 9, because a string built from the bare literal
  // would end at the NUL.
  const Case cases[] = {
      {"N=sz:abc\n", RegType::String, "N=sz:abc\n"},
      {"N=sz:abc\r\n", RegType::String, "N=sz:abc\n"},           // a CR LF line end
      {"N=sz:abc\r\r\n", RegType::Invalid, "N=sz:abc\r\r\n"},     // a CR in the text
      {"N=sz:abc\r\r\r\n", RegType::Invalid, "N=sz:abc\r\r\r\n"},
      {"N=sz:a\rb\n", RegType::Invalid, "N=sz:a\rb\n"},
      {std::string("N=sz:a\0b\n", 9), RegType::Invalid, std::string("N=sz:a\0b\n", 9)},
      {"N=dword:0x00000001\r\n", RegType::Dword, "N=dword:0x00000001\n"},
  };
  for (const Case& c : cases) {
    RegistryFile reg;
    reg.Parse("[K]\n" + c.line);
    const RegValue* v = reg.Find("K", "N");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->type, c.type) << testing::PrintToString(c.line);
    const std::string saved = reg.Serialize();
    // The extra newline is the blank line that ends each section.
    EXPECT_EQ(saved, "[K]\n" + c.saved + "\n") << testing::PrintToString(c.line);
    // Loading and saving again changes nothing, however often.
    RegistryFile again;
    again.Parse(saved);
    EXPECT_EQ(again.Serialize(), saved) << testing::PrintToString(c.line);
    // What the reader keeps as text, the writer accepts.
    if (v->type == RegType::String) {
      EXPECT_TRUE(RegistryFile().SetString("K", "N", v->text));
    }
  }
}
