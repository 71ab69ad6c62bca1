#!/usr/bin/python3
"""wine_pty_agent.py PREFIX -- COMMAND...: runs COMMAND (a Windows test under Wine in the Wine
prefix PREFIX) with pseudo-terminal pairs it can ask for, so that a test program on Windows
has serial ports whose far end it can see.

A test connects to 127.0.0.1 on the port given in BRENLO_PTY_AGENT and sends one command a
line; each answer is one line, "ok ..." or "error ...":

  new [timed]      a new pair; its slave is mapped as a free COMn of the prefix
                   (dosdevices/comN -> /dev/pts/M); answers "ok COMn". "timed": a thread
                   reads the master as bytes come and keeps each byte's arrival time
  read N MS        up to N bytes that arrived at the master, waiting until N are there or
                   none has come for MS milliseconds; answers "ok" and the bytes in hex
  timed N MS       (a timed pair) as read, then for each byte the time it was read and the
                   time before which it had certainly not come (the master was seen empty
                   then), in milliseconds of the agent's clock: "ok HEX A,A,... E,E,..."
  now              the agent's clock in milliseconds
  write HEX        writes the bytes at the master (the far end talking)
  waiting N MS     waits up to MS milliseconds until N bytes wait at the slave, unread by
                   its user; answers "ok" and how many wait
  attr             the line settings the slave's user set (tcgetattr): "ok speed=9600
                   csize=8 parenb=0 parodd=0 cstopb=0 crtscts=0 ixon=0 ixoff=0 opost=0"
  pull             closes the master: a pulled adapter, as the slave's user sees it
  unmap            the COMn name leads nowhere (the adapter has gone), kept for this pair

The pairs and their mappings are one connection's; they go when it closes, and all of them
when COMMAND ends. The agent exits with COMMAND's status.
"""

import os
import pty
import fcntl
import select
import socket
import struct
import subprocess
import sys
import termios
import threading
import time
import tty

SPEEDS = {getattr(termios, name): int(name[1:]) for name in dir(termios)
          if name.startswith("B") and name[1:].isdigit()}


def now_ms():
    return time.monotonic() * 1000.0


class Pair:
    def __init__(self, dosdevices, timed=False):
        self.master, self.slave = pty.openpty()
        tty.setraw(self.master)
        self.path = os.ttyname(self.slave)
        self.link = None
        self.name = None
        self.unmapped = False
        # COM numbers from 20 on, so that ports a machine really has (COM1 ...) stay apart;
        # the first free one is taken by making its link, which two agents cannot both do.
        for number in range(20, 256):
            link = os.path.join(dosdevices, "com%d" % number)
            try:
                os.symlink(self.path, link)
            except FileExistsError:
                continue
            self.link, self.name = link, "COM%d" % number
            break
        if self.name is None:
            raise RuntimeError("no free COM number")
        self.timed = timed
        self.kept = []  # (byte, arrival, earliest) read by the thread, not yet taken
        self.arrived = threading.Condition()
        self.stop = False
        if timed:
            self.reader = threading.Thread(target=self.read_in_background, daemon=True)
            self.reader.start()

    def read_in_background(self):
        empty_until = now_ms()
        while not self.stop:
            ready, _, _ = select.select([self.master], [], [], 0.005)
            if not ready:
                empty_until = now_ms()
                continue
            try:
                chunk = os.read(self.master, 4096)
            except OSError:
                chunk = b""
            at = now_ms()
            with self.arrived:
                if not chunk:
                    self.stop = True
                self.kept.extend((b, at, empty_until) for b in chunk)
                self.arrived.notify_all()
            if not chunk:
                return

    def take_timed(self, count, quiet_ms):
        with self.arrived:
            while len(self.kept) < count:
                before = len(self.kept)
                self.arrived.wait(quiet_ms / 1000.0)
                if len(self.kept) == before:
                    break
            taken, self.kept = self.kept[:count], self.kept[count:]
        return taken

    def read(self, count, quiet_ms):
        if self.timed:
            return bytes(b for b, _, _ in self.take_timed(count, quiet_ms))
        data = b""
        while self.master is not None and len(data) < count:
            ready, _, _ = select.select([self.master], [], [], quiet_ms / 1000.0)
            if not ready:
                break
            try:
                chunk = os.read(self.master, count - len(data))
            except OSError:
                break
            if not chunk:
                break
            data += chunk
        return data

    def waiting(self, count, within_ms):
        end = now_ms() + within_ms
        while True:
            held = 0
            if self.slave is not None:
                held = struct.unpack("i", fcntl.ioctl(self.slave, termios.TIOCINQ, b"\0\0\0\0"))[0]
            if held >= count or now_ms() >= end:
                return held
            time.sleep(0.001)

    def attributes(self):
        iflag, oflag, cflag, _, ispeed, ospeed, _ = termios.tcgetattr(self.master)
        sizes = {termios.CS5: 5, termios.CS6: 6, termios.CS7: 7, termios.CS8: 8}
        return "speed=%d ispeed=%d csize=%d parenb=%d parodd=%d cstopb=%d crtscts=%d ixon=%d ixoff=%d opost=%d" % (
            SPEEDS.get(ospeed, 0), SPEEDS.get(ispeed, 0), sizes[cflag & termios.CSIZE],
            bool(cflag & termios.PARENB), bool(cflag & termios.PARODD), bool(cflag & termios.CSTOPB),
            bool(cflag & termios.CRTSCTS), bool(iflag & termios.IXON), bool(iflag & termios.IXOFF),
            bool(oflag & termios.OPOST))

    def pull(self):
        self.stop = True
        if self.timed and self.reader.is_alive():
            self.reader.join(2)
        if self.master is not None:
            os.close(self.master)
            self.master = None
        # The slave held here goes too, so that its user is the only one left: the line hangs up.
        if self.slave is not None:
            os.close(self.slave)
            self.slave = None

    def unmap(self):
        # The name leads nowhere, and stays this pair's until it is closed: a link left out
        # would let another test's new pair take the number while this test still counts on
        # it naming no device. The dangling link replaces the pair's in one rename.
        if self.link and not self.unmapped:
            nowhere = self.link + ".nowhere"
            try:
                os.unlink(nowhere)
            except FileNotFoundError:
                pass
            os.symlink("/nonexistent/brenlo-unmapped-" + self.name.lower(), nowhere)
            os.replace(nowhere, self.link)
            self.unmapped = True

    def close(self):
        if self.link:
            try:
                os.unlink(self.link)
            except FileNotFoundError:
                pass
            self.link = None
        self.pull()


def serve(connection, dosdevices):
    pairs = []
    stream = connection.makefile("rwb", buffering=0)
    try:
        for raw in stream:
            words = raw.decode().split()
            if not words:
                continue
            try:
                command = words[0]
                if command == "new":
                    pairs.append(Pair(dosdevices, timed=words[1:] == ["timed"]))
                    answer = pairs[-1].name
                elif command == "now":
                    answer = "%.3f" % now_ms()
                elif not pairs:
                    raise RuntimeError("no pair yet")
                elif command == "read":
                    answer = pairs[-1].read(int(words[1]), int(words[2])).hex()
                elif command == "timed":
                    taken = pairs[-1].take_timed(int(words[1]), int(words[2]))
                    answer = "%s %s %s" % (bytes(b for b, _, _ in taken).hex(),
                                           ",".join("%.3f" % a for _, a, _ in taken),
                                           ",".join("%.3f" % e for _, _, e in taken))
                elif command == "write":
                    os.write(pairs[-1].master, bytes.fromhex(words[1] if len(words) > 1 else ""))
                    answer = ""
                elif command == "waiting":
                    answer = str(pairs[-1].waiting(int(words[1]), int(words[2])))
                elif command == "attr":
                    answer = pairs[-1].attributes()
                elif command == "pull":
                    pairs[-1].pull()
                    answer = ""
                elif command == "unmap":
                    pairs[-1].unmap()
                    answer = ""
                else:
                    raise RuntimeError("unknown command " + command)
                stream.write(("ok %s\n" % answer).encode())
            except Exception as e:  # an answer for every command, whatever went wrong
                stream.write(("error %s\n" % e).encode())
    except OSError:
        pass
    finally:
        for p in pairs:
            p.close()
        connection.close()


def main():
    if len(sys.argv) < 4 or sys.argv[2] != "--":
        print(__doc__, file=sys.stderr)
        return 2
    prefix = os.path.abspath(sys.argv[1])
    # Wine makes the prefix, dosdevices among it, when the command first starts; a folder
    # made here before would leave it without its drives.
    dosdevices = os.path.join(prefix, "dosdevices")

    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.bind(("127.0.0.1", 0))
    server.listen(8)
    server.settimeout(0.2)
    done = threading.Event()
    workers = []

    def accept():
        while not done.is_set():
            try:
                connection, _ = server.accept()
            except socket.timeout:
                continue
            except OSError:
                return
            connection.settimeout(None)
            worker = threading.Thread(target=serve, args=(connection, dosdevices), daemon=True)
            worker.start()
            workers.append(worker)

    acceptor = threading.Thread(target=accept, daemon=True)
    acceptor.start()
    environment = dict(os.environ, BRENLO_PTY_AGENT="127.0.0.1:%d" % server.getsockname()[1])
    try:
        status = subprocess.call(sys.argv[3:], env=environment)
    finally:
        done.set()
        server.close()
        acceptor.join(2)
        for worker in workers:
            worker.join(5)
    return status if status >= 0 else 128 - status


if __name__ == "__main__":
    sys.exit(main())
