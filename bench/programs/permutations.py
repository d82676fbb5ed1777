# Permutations by generators, as permutations.wrn.
def perms(L, k):
    if k >= len(L):
        yield L
        return
    for i in range(k, len(L)):
        L[k], L[i] = L[i], L[k]
        yield from perms(L, k + 1)
        L[k], L[i] = L[i], L[k]


def main():
    L = [1, 2, 3, 4, 5, 6, 7, 8, 9]
    count = total = 0
    for p in perms(L, 0):
        count += 1
        total += p[0] * p[8] - p[4]
    print(count, total)


main()
