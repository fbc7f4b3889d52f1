-- The target table of the sample package.
CREATE TABLE IF NOT EXISTS customers (
    id INTEGER PRIMARY KEY,
    name VARCHAR(40) NOT NULL,
    city VARCHAR(40),
    joined DATE,
    status VARCHAR(10)
);
