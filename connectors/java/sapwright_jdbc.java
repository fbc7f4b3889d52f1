// The Java side of the JDBC bridge (connectors/JDBCApi): static methods that keep one connection,
// one statement and its result between calls from the program. Failures never leave a method as
// an exception: they give a result other than 1 and their text is kept for getlastErrorMessage.

import java.sql.Connection;
import java.sql.DatabaseMetaData;
import java.sql.DriverManager;
import java.sql.ResultSet;
import java.sql.ResultSetMetaData;
import java.sql.SQLException;
import java.sql.Statement;
import java.util.Objects;

public final class sapwright_jdbc {
    private static Connection connection;
    private static String connectedUrl;
    private static String connectedUser;
    private static String connectedPassword;
    private static Statement statement;
    private static ResultSet result;
    private static int columnCount;
    private static String lastError = "";

    private sapwright_jdbc() {}

    private static void fail(Throwable error) {
        StringBuilder text = new StringBuilder();
        for (Throwable cause = error; cause != null; cause = cause.getCause()) {
            if (text.length() > 0)
                text.append(": ");
            String message = cause.getMessage();
            text.append(message != null ? message : cause.getClass().getName());
            if (cause.getCause() == cause)
                break;
        }
        lastError = text.toString();
    }

    // The connection for these settings: the open one when they are the same, else a new one.
    private static Connection open(String url, String user, String password) throws SQLException {
        if (connection != null && Objects.equals(url, connectedUrl) && Objects.equals(user, connectedUser)
            && Objects.equals(password, connectedPassword) && !connection.isClosed())
            return connection;
        closeConnection();
        boolean logon = user != null && !user.isEmpty();
        connection = logon ? DriverManager.getConnection(url, user, password) : DriverManager.getConnection(url);
        connectedUrl = url;
        connectedUser = user;
        connectedPassword = password;
        return connection;
    }

    private static void closeResult() {
        try {
            if (result != null)
                result.close();
        } catch (SQLException ignored) {
            // The result is given up either way.
        }
        try {
            if (statement != null)
                statement.close();
        } catch (SQLException ignored) {
            // As above.
        }
        result = null;
        statement = null;
        columnCount = 0;
    }

    private static void closeConnection() {
        closeResult();
        try {
            if (connection != null)
                connection.close();
        } catch (SQLException ignored) {
            // A connection that cannot close cleanly is dropped.
        }
        connection = null;
        connectedUrl = null;
        connectedUser = null;
        connectedPassword = null;
    }

    public static int connect(String url, String user, String password) {
        lastError = "";
        try {
            open(url, user, password);
            return 1;
        } catch (Throwable error) {
            fail(error);
            closeConnection();
            return 0;
        }
    }

    public static String getTables(String url, String user, String password) {
        lastError = "";
        StringBuilder names = new StringBuilder();
        try {
            DatabaseMetaData meta = open(url, user, password).getMetaData();
            try (ResultSet tables = meta.getTables(null, null, "%", new String[] {"TABLE", "VIEW"})) {
                while (tables.next())
                    names.append(tables.getString("TABLE_NAME")).append(';');
            }
        } catch (Throwable error) {
            fail(error);
        }
        return names.toString();
    }

    public static int prepareSql(String url, String user, String password, String sql) {
        lastError = "";
        closeResult();
        try {
            statement = open(url, user, password).createStatement();
            result = statement.executeQuery(sql);
            columnCount = result.getMetaData().getColumnCount();
            return 1;
        } catch (Throwable error) {
            fail(error);
            closeResult();
            return 0;
        }
    }

    public static int fetchData() {
        try {
            return result != null && result.next() ? 1 : 0;
        } catch (Throwable error) {
            fail(error);
            return 0;
        }
    }

    public static String[] getData() {
        String[] values = new String[columnCount];
        try {
            for (int i = 0; i < columnCount; ++i)
                values[i] = result.getString(i + 1);
        } catch (Throwable error) {
            fail(error);
        }
        return values;
    }

    public static int getFieldCount() {
        return columnCount;
    }

    // Eight texts per column: name, type name, length, precision, scale, the Java class of its
    // values, nullability (0: no nulls, 1: nulls, 2: not known) and whether it counts itself.
    public static String[] getFieldMetaData() {
        String[] texts = new String[columnCount * 8];
        try {
            ResultSetMetaData meta = result.getMetaData();
            for (int i = 0; i < columnCount; ++i) {
                int c = i + 1;
                texts[i * 8] = meta.getColumnLabel(c);
                texts[i * 8 + 1] = meta.getColumnTypeName(c);
                texts[i * 8 + 2] = Integer.toString(meta.getColumnDisplaySize(c));
                texts[i * 8 + 3] = Integer.toString(meta.getPrecision(c));
                texts[i * 8 + 4] = Integer.toString(meta.getScale(c));
                texts[i * 8 + 5] = meta.getColumnClassName(c);
                texts[i * 8 + 6] = Integer.toString(meta.isNullable(c));
                texts[i * 8 + 7] = meta.isAutoIncrement(c) ? "1" : "0";
            }
        } catch (Throwable error) {
            fail(error);
        }
        return texts;
    }

    public static void finishFetch() {
        closeResult();
    }

    public static String getlastErrorMessage() {
        return lastError;
    }
}
