"""What the Python tests share: a throwaway database on each backend.

SQLite always; PostgreSQL when SQLDB_TEST_PG_ODBC holds an ODBC connection
string (one schema per database, dropped afterwards).
"""

import os
import tempfile
import uuid

import sqldb

CUSTOMER = ("CREATE TABLE Customer(CustNo varchar(10) NOT NULL PRIMARY KEY, Name varchar(20),"
            " Qty int, Since date)")


class SqliteDatabase:
    def __init__(self):
        handle, self.path = tempfile.mkstemp(suffix=".db", prefix="sqldb-py-")
        os.close(handle)
        os.remove(self.path)
        self.connection_string = "Data Source=" + self.path

    def close(self):
        for suffix in ("", "-journal", "-wal", "-shm"):
            if os.path.exists(self.path + suffix):
                os.remove(self.path + suffix)


class PostgresDatabase:
    """One schema per test on the server SQLDB_TEST_PG_ODBC names."""

    def __init__(self, base):
        self.base = base.rstrip(";") + ";"
        self.schema = "sqldb_py" + uuid.uuid4().hex[:12]
        side = sqldb.Connection.Open(self.base)
        side.Execute("CREATE SCHEMA " + self.schema)
        side.Close()
        self.connection_string = self.base + "ConnSettings=SET search_path TO " + self.schema

    def close(self):
        side = sqldb.Connection.Open(self.base)
        side.Execute("DROP SCHEMA IF EXISTS " + self.schema + " CASCADE")
        side.Close()


def backends():
    yield "sqlite", SqliteDatabase
    pg = os.environ.get("SQLDB_TEST_PG_ODBC")
    if pg:
        yield "postgres", lambda: PostgresDatabase(pg)


def customers(test, make, count=5):
    """A new database of `make` holding `count` customers C01, C02, ... (Name
    客戶i, Qty i), and a connection to it; both go at the end of the test."""
    database = make()
    test.addCleanup(database.close)
    cn = sqldb.connect(database.connection_string)
    test.addCleanup(lambda: cn.State and cn.Close())
    cn.Execute(CUSTOMER)
    for i in range(1, count + 1):
        cn.Execute(f"INSERT INTO Customer VALUES('C{i:02}','客戶{i}',{i},'2024-01-{i:02}')")
    return database, cn


def customer_form(cn, **properties):
    """A form on Customer, opened on cn with every key loaded."""
    db = sqldb.clsSQLDB(TableName="Customer", IDName="CustNo", OrderClause="CustNo", **properties)
    if not db.OpenRSObj(cn) or not db.GetAllID():
        raise AssertionError(f"opening the form failed: {db.GetErrNo} {db.GetErrMsg}")
    return db
