"""Threads: a call into the library lets other Python threads run while it
waits, calls on unrelated connections run side by side, and calls on objects
that share a connection run one at a time."""

import threading
import time
import unittest

import sqldb
from helpers import SqliteDatabase, customer_form, customers


def in_thread(target):
    """Runs target in a thread; join() re-raises what it raised."""
    outcome = {}

    def run():
        try:
            outcome["result"] = target()
        except BaseException as error:  # handed to the joining thread
            outcome["error"] = error

    thread = threading.Thread(target=run, daemon=True)
    thread.start()

    def join(timeout=120):
        thread.join(timeout)
        if thread.is_alive():
            raise AssertionError("the thread did not finish")
        if "error" in outcome:
            raise outcome["error"]
        return outcome.get("result")

    return join


class ReleasedLock(unittest.TestCase):
    def test_another_thread_runs_while_a_call_waits(self):
        database, holder = customers(self, SqliteDatabase)
        waiting = sqldb.connect(database.connection_string + ";Busy Timeout=20000")
        self.addCleanup(waiting.Close)
        holder.Execute("Begin Exclusive")
        calling = threading.Event()
        ticks = []

        def release_the_lock():
            # Runs only if the waiting call lets it: Python code, then a call
            # on the other connection, which ends the wait.
            calling.wait()
            time.sleep(0.2)
            ticks.extend(range(100))
            holder.Execute("Insert Into Customer(CustNo, Name) Values ('H1', 'holder')")
            holder.Execute("Commit")

        join = in_thread(release_the_lock)
        calling.set()
        # Waits for the lock (up to the busy timeout) until the other thread commits.
        waiting.Execute("Insert Into Customer(CustNo, Name) Values ('W1', 'waiter')")
        join()
        self.assertEqual(len(ticks), 100)
        keys = [row["CustNo"] for row in waiting.Execute("Select CustNo From Customer Order By CustNo")]
        self.assertEqual(keys[-2:], ["H1", "W1"])

    def test_a_form_shared_by_threads_runs_one_call_at_a_time(self):
        _, cn = customers(self, SqliteDatabase, count=40)
        db = customer_form(cn)
        boxes = [sqldb.MakeTextBox(f"txt{i}") for i in range(3)]
        for box, field in zip(boxes, ("CustNo", "Name", "Qty")):
            db.RelativeObj(field, box, 1)

        def browse():
            for i in range(300):
                if not db.Move(-1):
                    db.Move(0)
                db.Show()
                rs = db.GetRSObj
                if rs is not None and not rs.EOF:
                    rs.Fields("Name").Value
                del rs
            return db.GetRSCount()

        joins = [in_thread(browse) for _ in range(3)]
        self.assertEqual([join() for join in joins], [40, 40, 40])
        self.assertTrue(db.MoveTo(7) and db.Show())
        self.assertEqual([box.Text for box in boxes], ["C08", "客戶8", "8"])


if __name__ == "__main__":
    unittest.main()
