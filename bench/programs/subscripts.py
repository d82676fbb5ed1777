# List subscripts and record fields, as subscripts.wrn.
class Item:
    __slots__ = ("key", "count")

    def __init__(self, key, count):
        self.key = key
        self.count = count


def insertion_sort(L):
    for i in range(1, len(L)):
        v = L[i]
        j = i - 1
        while j >= 0 and L[j] > v:
            L[j + 1] = L[j]
            j -= 1
        L[j + 1] = v
    return L


def main():
    L = [None] * 2000
    seed = 12345
    for i in range(2000):
        seed = (seed * 1103 + 12345) % 65536
        L[i] = seed
    insertion_sort(L)
    print(L[0], L[999], L[1999])
    R = [Item(i, 0) for i in range(1, 1001)]
    total = 0
    for _ in range(200):
        for i in range(len(R)):
            r = R[i]
            r.count += r.key % 7
            total += r.count
    print(total)


main()
