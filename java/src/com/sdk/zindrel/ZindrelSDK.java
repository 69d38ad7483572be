package com.sdk.zindrel;

import java.util.HashMap;
import java.util.Map;

/**
 * Stand-in for the Zindrel SDK's bridge class: every static method the native
 * side calls, each printing one line saying what it was asked. The methods that
 * answer with a string take their answer from a table set with
 * {@link #setAnswer}; a method without an answer returns null.
 */
public final class ZindrelSDK {
    private static final Map<String, String> answers = new HashMap<>();

    private ZindrelSDK() {}

    /** Sets what the string method {@code method} returns; null makes it return null. */
    public static synchronized void setAnswer(String method, String value) {
        if (value == null) answers.remove(method);
        else answers.put(method, value);
    }

    /** Forgets every answer. */
    public static synchronized void clearAnswers() {
        answers.clear();
    }

    private static synchronized String answer(String method) {
        String value = answers.get(method);
        say(method + "() -> " + (value == null ? "null" : "\"" + value + "\""));
        return value;
    }

    private static void say(String what) {
        System.err.println("ZindrelSDK." + what);
        System.err.flush();
    }

    public static void bannerAdTop() { say("bannerAdTop()"); }
    public static void rectangleBannerHide() { say("rectangleBannerHide()"); }
    public static void hideBanner() { say("hideBanner()"); }
    public static void interstitialAd() { say("interstitialAd()"); }
    public static void moreApps() { say("moreApps()"); }
    public static void ShowAlertAD() { say("ShowAlertAD()"); }
    public static void RewardVideoAD() { say("RewardVideoAD()"); }
    public static void AppOpenAD() { say("AppOpenAD()"); }
    public static void bannerAdBottom() { say("bannerAdBottom()"); }

    public static String isIconLoaded() { return answer("isIconLoaded"); }
    public static String isLoadinterstitialAd() { return answer("isLoadinterstitialAd"); }
    public static String isAlertLoaded() { return answer("isAlertLoaded"); }
    public static String bannerHeight() { return answer("bannerHeight"); }

    public static void showRectangleBanner(int position) { say("showRectangleBanner(" + position + ")"); }

    public static void showIconAd(int left, int top, int width, int height) {
        say("showIconAd(" + left + ", " + top + ", " + width + ", " + height + ")");
    }
}
