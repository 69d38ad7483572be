package com.sdk.zindrel;

/**
 * The SDK's rewarded-ad class: it tells the native side when a rewarded ad has
 * loaded, failed to load or earned its reward, through three native methods
 * that the game binds at start-up. The {@code report...} methods stand in for
 * the SDK's own events.
 */
public final class ZindrelRewardedAdmob {
    private ZindrelRewardedAdmob() {}

    public static native void ZindrelOnRewardADLoaded();
    public static native void ZindrelOnRewardAdFailedToLoad();
    public static native void ZindrelOnUserEarnedReward();

    public static void reportRewardAdLoaded() {
        System.err.println("ZindrelRewardedAdmob: reward ad loaded");
        System.err.flush();
        ZindrelOnRewardADLoaded();
    }

    public static void reportRewardAdFailedToLoad() {
        System.err.println("ZindrelRewardedAdmob: reward ad failed to load");
        System.err.flush();
        ZindrelOnRewardAdFailedToLoad();
    }

    public static void reportUserEarnedReward() {
        System.err.println("ZindrelRewardedAdmob: user earned reward");
        System.err.flush();
        ZindrelOnUserEarnedReward();
    }
}
