# n-queens by generators, as queens.wrn: place() yields every way of
# completing the board and frees its squares on resumption.
n = 11
column = [0] * n
up = [0] * (2 * n - 1)
down = [0] * (2 * n - 1)


def place(row):
    if row > n:
        yield None
        return
    for c in range(1, n + 1):
        if column[c - 1] == up[row + c - 2] == down[row - c + n - 1] == 0:
            column[c - 1] = up[row + c - 2] = down[row - c + n - 1] = 1
            for _ in place(row + 1):
                yield None
            column[c - 1] = up[row + c - 2] = down[row - c + n - 1] = 0


def main():
    count = 0
    for _ in place(1):
        count += 1
    print(count, "solutions for", n, "queens")


main()
